#pragma once
// The small pictures of the bookmark windows, drawn by code: the folder icons of the
// folder list and the lamp glyphs of the name dialogs' buttons.
#include <QIcon>
#include <QList>

namespace bookmarks {

// The folder list's image list `Small` (16 x 16): 0 a yellow folder (ordinary folders),
// 1 an open yellow folder, 2 a grey folder, 3 a cyan folder (recently changed folders).
inline constexpr int kFolderImage = 0;
inline constexpr int kRecentFolderImage = 3;
QList<QIcon> FolderImages();

// The fill colour of the folder pictures 0 and 3.
QColor FolderColour(int image);

// A 16 x 16 lamp of the given colour; its disabled mode is the greyed variant.
QIcon LampGlyph(const QColor& colour);

} // namespace bookmarks
