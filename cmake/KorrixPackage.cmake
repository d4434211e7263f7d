# The install rules of the programs and the Debian package made by CPack (the data folders
# install their own files: data/*/CMakeLists.txt). `scripts/package` makes the package;
# tests/e2e/package checks it.
install(TARGETS korrix tessaro RUNTIME DESTINATION ${KORRIX_INSTALL_PROGRAMDIR})
install(TARGETS korrix-reg korrix-skin korrix-bookmarks korrix-skinart korrix-skinshot
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# korrix and tessaro are started by name through links: the programs themselves stay in
# their folder, where they find the shipped files (the link is resolved to the real program).
set(korrix_links ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${korrix_links})
file(RELATIVE_PATH korrix_to_programs /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${KORRIX_INSTALL_PROGRAMDIR})
foreach(program korrix tessaro)
  file(CREATE_LINK ${korrix_to_programs}/${program} ${korrix_links}/${program} SYMBOLIC)
  install(FILES ${korrix_links}/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

# The Debian package. Its dependencies are computed from the binaries (dpkg-shlibdeps);
# Qt's window-system plugins, the desktop tools the programs start and the libraries the
# seams load when they use them (libcurl, libmspack: dlopen, unseen by shlibdeps) are
# named by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Dunmarel")
set(CPACK_PACKAGE_CONTACT "Korrix developers <korrix@dunmarel.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.dunmarel.example/korrix/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, xdg-utils, libcurl4, libmspack0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-dejavu-core, shared-mime-info, desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "skinnable tabbed web browser with graphic bookmarks")
# Paragraphs in English and Spanish under the summary; CPack indents every line as the
# control file wants and turns the empty line into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Belvane Club (korrix) is a tabbed web browser whose whole window takes
its look from an exchangeable skin. Bookmarks are kept in folders, each
with a description, an address, notes and a thumbnail picture of the
page. New skins (.tws) and bookmark folders (.twb) are installed with
tessaro, which opens them from the file manager. Every user gets an
installation of their own under ~/.local/share/korrix. The interface is
in Spanish.

Belvane Club (korrix) es un navegador web con pestañas cuya ventana
entera toma su aspecto de un skin intercambiable. Los bookmarks se
guardan en carpetas, cada uno con una descripción, una dirección, notas
y una miniatura de la página. Los skins (.tws) y las carpetas de
bookmarks (.twb) nuevos se instalan con tessaro, que los abre desde el
gestor de archivos. Cada usuario tiene su propia instalación en
~/.local/share/korrix.")
include(CPack)
