# The browser-control double used by the main window's tests, a private copy of the demo
# installation, and the runner of the tests with the real engine.
target_sources(korrix_testhelpers_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FakeBrowserControl.h
  ${CMAKE_CURRENT_LIST_DIR}/FakeBrowserControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrivateInstallation.h
  ${CMAKE_CURRENT_LIST_DIR}/PrivateInstallation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineTest.h)

# A private installation with the main window on fake browser controls, for the main
# window's tests and benchmarks.
add_library(korrix_testhelpers_browser INTERFACE ${CMAKE_CURRENT_LIST_DIR}/BrowserTestEnv.h)
target_link_libraries(korrix_testhelpers_browser INTERFACE korrix_testhelpers_engine korrix_browser)
