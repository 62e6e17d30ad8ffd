# Build helpers shared by every folder.

# Faster builds where the tools are present.
find_program(QEL_CCACHE ccache)
if(QEL_CCACHE)
  # Paths are taken relative to the source folder and the build folder is left
  # out of the hash, so a clean clone in another folder hits the cache that the
  # working tree's build filled.
  set(_qel_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${QEL_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_qel_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_qel_launcher})
endif()
find_program(QEL_MOLD mold)
if(QEL_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

set(QEL_SANITIZE "" CACHE STRING "Sanitizers to build with (address;undefined or thread)")
# VX_ASSERT checks internal invariants in debug and sanitizer builds.
if(QEL_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_definitions(QEL_ASSERTS=1)
endif()
if(QEL_SANITIZE)
  list(JOIN QEL_SANITIZE "," _qel_san)
  add_compile_options(-fsanitize=${_qel_san} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${_qel_san})
endif()

# The project's shared libraries: calls inside a library stay direct (nothing
# replaces its functions from outside), and the library is found beside the
# build's programs without installing it.
function(qel_shared_library target)
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
endfunction()

# Warnings are errors for the project's own code. The product code (platform,
# engine, game, programs, tools) is also held to shadowing and implicit
# narrowing or sign changes; tests, benchmarks and fuzz replays to the basic set.
function(qel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Werror)
endfunction()
function(qel_test_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# One GoogleTest executable per folder: <name>_tests from <dir>/tests/*.cpp.
# Its tests are registered one by one as "<name>.<Suite>.<Test>", each with a
# time-out. <dir>/tests/labels.cmake, where present, labels the tests that
# need more than the process itself:
#   qel_label(<label> <regex> ...)   # labels the tests whose Suite.Test matches
# with the labels process (starts other processes), netns (network
# namespaces), pty (pseudo-terminals), display (an X server under Xvfb) and
# net (real sockets), so that `ctest -L`/`-LE` selects them.
set(QEL_TEST_TIMEOUT 300 CACHE STRING "Time-out of one test, in seconds")
include(GoogleTest)
function(qel_add_tests name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name}_tests ${_srcs})
  qel_test_warnings(${name}_tests)
  target_include_directories(${name}_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name}_tests PRIVATE ${ARGN} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name}_tests PRIVATE QEL_TEST_DATA_DIR="${dir}/tests/data")
  gtest_discover_tests(${name}_tests
    TEST_PREFIX "${name}."
    TEST_LIST ${name}_tests_LIST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT ${QEL_TEST_TIMEOUT}
    DISCOVERY_TIMEOUT 60)
  # Labels go on once the discovered tests exist (the include files run in
  # the order they were added).
  set(_labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests_labels.cmake)
  set(_script "set(_qel_tests \${${name}_tests_LIST})\n")
  if(EXISTS ${dir}/tests/labels.cmake)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dir}/tests/labels.cmake)
    file(READ ${dir}/tests/labels.cmake _table)
    string(APPEND _script "${_table}\n")
  endif()
  file(WRITE ${_labels_file} "# Generated from ${dir}/tests/labels.cmake\n"
    "function(qel_label label)\n"
    "  string(LENGTH \"${name}.\" _qel_n)\n"
    "  foreach(_qel_t IN LISTS _qel_tests)\n"
    "    string(SUBSTRING \"\${_qel_t}\" \${_qel_n} -1 _qel_short)\n"
    "    foreach(_qel_rx IN LISTS ARGN)\n"
    "      if(_qel_short MATCHES \"^(\${_qel_rx})\$\")\n"
    "        set(\"_qel_labels_\${_qel_t}\" \${_qel_labels_\${_qel_t}} \${label} PARENT_SCOPE)\n"
    "      endif()\n"
    "    endforeach()\n"
    "  endforeach()\n"
    "endfunction()\n"
    "${_script}"
    "foreach(_qel_t IN LISTS _qel_tests)\n"
    "  if(DEFINED \"_qel_labels_\${_qel_t}\")\n"
    "    list(REMOVE_DUPLICATES \"_qel_labels_\${_qel_t}\")\n"
    "    set_tests_properties(\"\${_qel_t}\" PROPERTIES LABELS \"\${_qel_labels_\${_qel_t}}\")\n"
    "  endif()\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_labels_file})
endfunction()

# Sources of one folder, tests excluded.
function(qel_folder_sources out dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()
