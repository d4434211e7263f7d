# The demo installation's Prefs.ini, whose Path names the demo folder. Laid out once and
# never overwritten by a rebuild: it is the user's settings file (the skin choice and the
# address history live there). The build includes this file; a test runs it as a script:
#   cmake -DKORRIX_DEMO_DIR=<folder> -P cmake/KorrixDemoPrefs.cmake
# The file is written in UTF-8, CMake's own text. korrix reads a Prefs.ini whose bytes are
# well-formed UTF-8 with a byte above 0x7F as UTF-8, so a folder named with "ñ" or "á" is
# found; an ASCII folder gives a plain ASCII file, which reads alike in either encoding.
if(NOT KORRIX_DEMO_DIR)
  message(FATAL_ERROR "KORRIX_DEMO_DIR names no folder")
endif()
if(NOT EXISTS ${KORRIX_DEMO_DIR}/Prefs.ini)
  file(WRITE ${KORRIX_DEMO_DIR}/Prefs.ini "[Korrix]\r\nPath=${KORRIX_DEMO_DIR}\r\nSkin=belvane\r\nComprobar=NO\r\nActualizar=NO\r\nCarpetaNueva=favoritos\r\nBusqueda=https://duckduckgo.com/?q=%s\r\n")
endif()
