# The desktop-shell double used by the start-up tests.
target_sources(korrix_testhelpers PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ShellRecorder.h)
