# Where `cmake --install` and the Debian package put korrix, relative to the prefix (/usr
# for the package):
#   lib/korrix/              korrix and tessaro: the read-only program folder, no Prefs.ini
#   bin/                     korrix and tessaro as links into lib/korrix, the korrix-* tools
#   share/korrix/            the shipped files: Prefs.ini (without Path), skins/, bookmarks/, ayuda/
#   share/applications/      korrix.desktop (the menu entry), tessaro.desktop (hidden)
#   share/mime/packages/     korrix.xml: the .tws and .twb package types
#   share/icons/hicolor/     the application icon, scalable and in PNG sizes
#   share/metainfo/          the AppStream metadata
#   share/man/man1/          the manual pages
#   share/doc/korrix/        copyright, changelog
# Every user works on an installation of their own laid out from share/korrix (see
# src/settings/UserInstallation.h); the programs find share/korrix relative to their own
# folder, so an installation under any prefix (or unpacked anywhere) finds its files.
include(GNUInstallDirs)
set(KORRIX_INSTALL_PROGRAMDIR lib/korrix CACHE STRING "Folder of korrix and tessaro, relative to the prefix")
set(KORRIX_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/korrix)
file(RELATIVE_PATH KORRIX_SHARED_FROM_PROGRAM /prefix/${KORRIX_INSTALL_PROGRAMDIR} /prefix/${KORRIX_INSTALL_DATADIR})
