# The loopback HTTP server of the update tests and benchmarks.
target_sources(korrix_testhelpers PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LoopbackHttpServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoopbackHttpServer.h)
