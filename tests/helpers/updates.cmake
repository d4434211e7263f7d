# The loopback HTTP server of the update tests and benchmarks, and the scripted internet
# seam of the HTTP client's tests.
target_sources(korrix_testhelpers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LoopbackHttpServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoopbackHttpServer.h
  ${CMAKE_CURRENT_LIST_DIR}/FakeInternet.h)
target_link_libraries(korrix_testhelpers PUBLIC korrix_platform_net)
