# Fails when a unit test program loads Qt WebEngine: the unit tests run without the
# engine (its libraries, its processes, its start-up time); only the GUI and end-to-end
# tests that drive the browser seam load it.
#
# cmake -DPROGRAMS=<programs> [-DALLOWED=<names>] -DCONTROL=<program> -P check_engine_links.cmake
#   PROGRAMS  the unit test programs (and their child programs), full paths
#   ALLOWED   names among them that still load it, each for a reason told where it is listed
#   CONTROL   a program known to load the engine: if the check cannot see it there, it
#             could not see it anywhere, and fails instead of passing blind
cmake_minimum_required(VERSION 3.25)

function(loads_engine program out)
  execute_process(COMMAND ldd ${program} OUTPUT_VARIABLE libs ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ldd ${program} failed (${rc}): ${err}")
  endif()
  string(REGEX MATCHALL "libQt6WebEngine[A-Za-z]*\\.so" found "${libs}")
  list(REMOVE_DUPLICATES found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

loads_engine(${CONTROL} control)
if(NOT control)
  message(FATAL_ERROR "${CONTROL} loads Qt WebEngine, yet ldd shows none of it: the check is blind")
endif()

set(problems "")
foreach(program ${PROGRAMS})
  get_filename_component(name ${program} NAME)
  loads_engine(${program} found)
  if(found AND NOT name IN_LIST ALLOWED)
    string(APPEND problems "\n  ${name}: ${found}")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "Unit test programs that load Qt WebEngine:${problems}")
endif()
list(LENGTH PROGRAMS n)
message(STATUS "${n} unit test programs, none loads Qt WebEngine (allowed: ${ALLOWED})")
