# The settings-file reader/writer and the registry file reader.
korrix_fuzzer(fuzz_ini SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/foundation/fuzz_ini.cpp LIBS korrix_platform)
korrix_fuzzer(fuzz_reg SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/foundation/fuzz_reg.cpp LIBS korrix_platform)
