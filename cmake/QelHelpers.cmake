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
if(QEL_SANITIZE)
  list(JOIN QEL_SANITIZE "," _qel_san)
  add_compile_options(-fsanitize=${_qel_san} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${_qel_san})
endif()

# Warnings are errors for the project's own code.
function(qel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# One GoogleTest executable per folder: <name>_tests from <dir>/tests/*.cpp.
function(qel_add_tests name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name}_tests ${_srcs})
  qel_warnings(${name}_tests)
  target_include_directories(${name}_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name}_tests PRIVATE ${ARGN} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name}_tests PRIVATE QEL_TEST_DATA_DIR="${dir}/tests/data")
  add_test(NAME ${name}_tests COMMAND ${name}_tests --gtest_brief=1
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# Sources of one folder, tests excluded.
function(qel_folder_sources out dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()
