# Helpers every room's tests use.
#
# korrix_gtest(NAME [CORE_ONLY] SOURCES ... LIBS ...)   GoogleTest unit test, discovered per case.
# korrix_qtest(NAME SOURCES ... LIBS ...)   Qt Test GUI test, run on the offscreen platform.
# korrix_e2e(NAME SCREEN WxHxD COMMAND ...) end-to-end test run under its own Xvfb.
set(KORRIX_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "QTWEBENGINE_DISABLE_SANDBOX=1"
  "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox"
  "KORRIX_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data"
  "KORRIX_DEMO_DIR=${KORRIX_DEMO_DIR}"
  "KORRIX_TOOLS_DIR=${KORRIX_TOOLS_DIR}"
  "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-xdg/data"
  "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-xdg/config")

function(korrix_gtest name)
  cmake_parse_arguments(A "CORE_ONLY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  # CORE_ONLY: without the shared helpers (they link the windows' libraries), only LIBS.
  if(NOT A_CORE_ONLY)
    target_link_libraries(${name} PRIVATE korrix_testhelpers)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  # gtest_discover_tests hands a list-valued property on as its first entry only: the
  # environment is set on the discovered tests by a script that ctest reads after them.
  set(env_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake)
  file(WRITE ${env_script}
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${KORRIX_TEST_ENV}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
endfunction()

function(korrix_qtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} korrix_testhelpers Qt6::Test)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${KORRIX_TEST_ENV}" LABELS gui TIMEOUT 300)
endfunction()

function(korrix_e2e name)
  cmake_parse_arguments(A "" "SCREEN" "COMMAND" ${ARGN})
  if(NOT A_SCREEN)
    set(A_SCREEN 1024x768x24)
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/with-xvfb ${A_SCREEN} ${A_COMMAND})
  set(env ${KORRIX_TEST_ENV})
  list(FILTER env EXCLUDE REGEX "^QT_QPA_PLATFORM=")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env};QT_QPA_PLATFORM=xcb" LABELS e2e TIMEOUT 600 RUN_SERIAL TRUE)
endfunction()
