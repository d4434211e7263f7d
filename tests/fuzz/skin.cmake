# The skin resource file reader over arbitrary index and data files, and the JPEG decoder.
korrix_fuzzer(fuzz_skin_recfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_skin_recfile.cpp LIBS korrix_skin)
korrix_fuzzer(fuzz_skin_jpeg SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_skin_jpeg.cpp LIBS korrix_platform_jpeg)
