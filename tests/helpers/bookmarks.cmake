# The bookmark session's doubles (a page-picture taker that answers when told), in a library
# of their own that links Qt Core only: the session's unit tests link no window library.
add_library(korrix_testhelpers_bookmarks STATIC ${CMAKE_CURRENT_LIST_DIR}/FakePictureTaker.h)
target_include_directories(korrix_testhelpers_bookmarks PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(korrix_testhelpers_bookmarks PUBLIC korrix_bookmarks_session Qt6::Core)
