# The bookmark store over arbitrary record and blob files: every operation of an open
# folder, compaction and the folder listing.
korrix_fuzzer(fuzz_bookmarks SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_bookmarks.cpp LIBS korrix_bookmarks_store)
