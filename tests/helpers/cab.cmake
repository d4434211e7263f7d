# Cabinet builders and tree comparison for the cabinet and installer tests.
target_sources(korrix_testhelpers PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CabBuilder.cpp ${CMAKE_CURRENT_LIST_DIR}/CabBuilder.h)
