#pragma once
// The single windows of the run besides the main window: created by the start (or, for
// the bookmarks window, by the first skin application) and kept until the program ends.
// Each is nullptr until created.
namespace bookmarks {
class TBook;
class TBookHost;
class TVSMS;
class TVCMod;
class TVCModLink;
} // namespace bookmarks

extern bookmarks::TBook* Book;
extern bookmarks::TVSMS* VSMS;
extern bookmarks::TVCMod* VCMod;
extern bookmarks::TVCModLink* VCModLink;
// The main window as the bookmark windows see it (set by the start before TVPrincipal's
// creation completes; nullptr before).
extern bookmarks::TBookHost* BookHost;
