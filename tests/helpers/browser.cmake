# The browser-control double used by the main window's tests.
target_sources(korrix_testhelpers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FakeBrowserControl.h
  ${CMAKE_CURRENT_LIST_DIR}/FakeBrowserControl.cpp)
target_link_libraries(korrix_testhelpers PUBLIC korrix_platform_web)
