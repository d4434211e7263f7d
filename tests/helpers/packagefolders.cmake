# Bookmark folders written and read byte by byte, for the tests of packages that bring them.
target_sources(korrix_testhelpers PRIVATE ${CMAKE_CURRENT_LIST_DIR}/BookmarkFolderFiles.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/BookmarkFolderFiles.h)
target_link_libraries(korrix_testhelpers PUBLIC korrix_bookmarks_store)
