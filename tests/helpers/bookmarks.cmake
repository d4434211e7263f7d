# The bookmark session's doubles (a page-picture taker that answers when told), in a library
# of their own that links Qt Core only: the session's unit tests link no window library.
add_library(korrix_testhelpers_session STATIC ${CMAKE_CURRENT_LIST_DIR}/FakePictureTaker.h)
target_include_directories(korrix_testhelpers_session PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(korrix_testhelpers_session PUBLIC korrix_bookmarks_session Qt6::Core)

# The bookmark windows' doubles (the main window they serve, the page-picture taker) and
# fixtures (folders written record by record, a skin of solid pictures, modal dialogs
# driven from inside their loop).
add_library(korrix_testhelpers_bookmarks STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BookTestSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/BookTestSupport.h)
target_link_libraries(korrix_testhelpers_bookmarks PUBLIC korrix_testhelpers korrix_testhelpers_session korrix_bookmarks Qt6::Test)
