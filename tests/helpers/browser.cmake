# The browser-control double used by the main window's tests, a private copy of the demo
# installation, and the runner of the tests with the real engine.
target_sources(korrix_testhelpers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FakeBrowserControl.h
  ${CMAKE_CURRENT_LIST_DIR}/FakeBrowserControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrivateInstallation.h
  ${CMAKE_CURRENT_LIST_DIR}/PrivateInstallation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineTest.h)
target_link_libraries(korrix_testhelpers PUBLIC korrix_platform_web)
