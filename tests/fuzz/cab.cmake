# Random cabinets through TCABFile's extraction path: no crash, and nothing written
# outside the target folder (links planted inside it included).
korrix_fuzzer(fuzz_cab
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cab_fuzz.cpp ${CMAKE_SOURCE_DIR}/tests/helpers/CabBuilder.cpp
  LIBS korrix_cab korrix_platform)
target_include_directories(fuzz_cab PRIVATE ${CMAKE_SOURCE_DIR}/tests/helpers)
