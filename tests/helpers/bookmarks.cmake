# The bookmark windows' doubles (the main window they serve, the page-picture taker) and
# fixtures (folders written record by record, a skin of solid pictures, modal dialogs
# driven from inside their loop).
add_library(korrix_testhelpers_bookmarks STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BookTestSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/BookTestSupport.h)
target_link_libraries(korrix_testhelpers_bookmarks PUBLIC korrix_testhelpers korrix_bookmarks)
