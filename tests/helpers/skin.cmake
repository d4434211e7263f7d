# Pictures large on paper only, for the tests of the skin budget.
target_sources(korrix_testhelpers PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SkinFixtures.cpp ${CMAKE_CURRENT_LIST_DIR}/SkinFixtures.h)
target_link_libraries(korrix_testhelpers PUBLIC korrix_platform_jpeg)
