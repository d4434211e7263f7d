// The main window's side of the bookmark update check: starting it with the
// installation's settings, and the two steps the worker hands to this thread.
#include "browser/TVPrincipal.h"

#include "updates/TBookmarkUpdater.h"

bool TVPrincipal::ComprobarNuevosBookmarks(bool tellOutcome) {
    if (!Updater) return false;
    // Read at every start: the settings and folders are those of the running
    // installation, which the creation handler sets.
    Updater->PrefsPath = PrefsPath;
    Updater->InstallPath = Install.InstallPath;
    Updater->BookmarksDir = Install.BookmarksDir;
    return Updater->ComprobarNuevosBookmarks(tellOutcome);
}

void TVPrincipal::StopBookmarkUpdate() {
    if (Updater) Updater->Stop();
}

void TVPrincipal::CloseBookmarksFolder() {
    if (host_) host_->CloseBookmarksFolder();
}

void TVPrincipal::RefreshBookmarksFoldersIfVisible() {
    // A shown window must find its current folder open again after the refresh, or its
    // commands would work on no folder: FoldersReplaced lists and reopens.
    if (host_) host_->RefreshBookmarksFoldersIfVisible();
}
