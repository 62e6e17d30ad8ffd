# Run after a test program links (cmake -P): lists the program's suites
# (those that --gtest_list_tests shows under FILTER) and writes CTEST_FILE,
# which registers one test per suite, "<PREFIX><Suite>", that runs the
# whole suite in one process, and appends those names to the list variable
# TEST_LIST.
#   -D TEST_EXECUTABLE=<program> -D TEST_WORKING_DIR=<dir> -D PREFIX=<name.>
#   -D FILTER=<gtest filter> -D TEST_LIST=<variable> -D CTEST_FILE=<file>
#   -D TIMEOUT=<seconds> -D DISCOVERY_TIMEOUT=<seconds>
#   -D GL_SUITES=<suite>:<suite>...   the suites whose tests are labelled gl
#   -D GL_LOCK=<resource>              (may be empty) which those hold
#   -D GL_MEMORY=<slots>               the 256-MiB slots of "memory" each holds
#   -D GL_LINK_AT_CREATION=<suite>:... those of the GL suites whose device
#                                      links every program at creation; the
#                                      others link them on first use
#                                      (QEL_GPU_LINK_PROGRAMS=first_use) and
#   -D GL_MEMORY_FIRST_USE=<slots>     hold as many slots

cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests "--gtest_filter=${FILTER}"
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE _output
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "listing the tests of ${TEST_EXECUTABLE} failed (${_result}):\n${_output}")
endif()

# A suite that skipped every test and failed none is reported as skipped:
# the run's summary says it passed none and ends with the list of skipped
# tests. Any failure follows that list, and then the suite counts as failed.
set(_skipped "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:(\n\\[  SKIPPED \\] [^\n]+)*\n*$")

string(REPLACE ":" ";" _gl_suites "${GL_SUITES}")
string(REPLACE ":" ";" _gl_eager "${GL_LINK_AT_CREATION}")
set(_script "")
set(_names "")
string(REPLACE ";" "\\;" _output "${_output}")
string(REPLACE "\n" ";" _lines "${_output}")
foreach(_line IN LISTS _lines)
  # Suite lines start at the margin and end with a dot (a typed suite's
  # comment names its type after it); test lines are indented.
  if(_line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
    set(_suite "${CMAKE_MATCH_1}")
    if(NOT _suite MATCHES "^[A-Za-z0-9_/]+$")
      message(FATAL_ERROR "${TEST_EXECUTABLE}: the suite name '${_suite}' cannot be given as a filter")
    endif()
    set(_name "${PREFIX}${_suite}")
    string(APPEND _script
      "add_test([==[${_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${_suite}.*]==])\n"
      "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
      " TIMEOUT ${TIMEOUT} SKIP_REGULAR_EXPRESSION [==[${_skipped}]==])\n")
    if(_suite IN_LIST _gl_suites)
      if(_suite IN_LIST _gl_eager)
        string(APPEND _script "set_tests_properties([==[${_name}]==] PROPERTIES LABELS gl"
          " RESOURCE_GROUPS memory:${GL_MEMORY})\n")
      else()
        string(APPEND _script "set_tests_properties([==[${_name}]==] PROPERTIES LABELS gl"
          " RESOURCE_GROUPS memory:${GL_MEMORY_FIRST_USE}"
          " ENVIRONMENT_MODIFICATION QEL_GPU_LINK_PROGRAMS=set:first_use)\n")
      endif()
      if(GL_LOCK)
        string(APPEND _script "set_tests_properties([==[${_name}]==] PROPERTIES RESOURCE_LOCK ${GL_LOCK})\n")
      endif()
    endif()
    # A disabled suite is listed, as gtest lists it, but not run.
    if(_suite MATCHES "^DISABLED_")
      string(APPEND _script "set_tests_properties([==[${_name}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
    list(APPEND _names "${_name}")
  endif()
endforeach()
string(APPEND _script "list(APPEND ${TEST_LIST} [==[${_names}]==])\n")
file(WRITE "${CTEST_FILE}" "${_script}")
