# Every libFuzzer target under fuzz/ is also built into the normal build as
# a replay program that runs the target over its seed corpus
# (fuzz/corpus/<name>/), registered with CTest. The fuzzing build itself is
# the separate clang project in fuzz/CMakeLists.txt.
file(GLOB _qel_fuzz_targets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
foreach(src ${_qel_fuzz_targets})
  get_filename_component(_name ${src} NAME_WE)
  add_executable(fuzz_${_name}_replay ${src} ${CMAKE_SOURCE_DIR}/fuzz/driver/replay_main.cpp)
  qel_test_warnings(fuzz_${_name}_replay)
  qel_test_debug_level(fuzz_${_name}_replay)
  target_include_directories(fuzz_${_name}_replay PRIVATE ${CMAKE_SOURCE_DIR})
  set(_libs)
  if(_name MATCHES "^center_" AND TARGET game_center)
    list(APPEND _libs game_center)
  # The seat's link reaches the seat data, which is the satellite's own.
  elseif((_name MATCHES "^satellite_" OR _name STREQUAL "seat_link") AND TARGET game_satellite)
    list(APPEND _libs game_satellite)
  endif()
  if(TARGET game_common)
    list(APPEND _libs game_common)
  endif()
  # The lamp board target plays the simulated lamp board against the driver.
  if(_name STREQUAL "satellite_lamp_board" AND TARGET board_sim_lib)
    list(APPEND _libs board_sim_lib)
  endif()
  target_link_libraries(fuzz_${_name}_replay PRIVATE ${_libs} engine)
  add_test(NAME fuzz_${_name}_replay COMMAND fuzz_${_name}_replay ${CMAKE_SOURCE_DIR}/fuzz/corpus/${_name})
  set_tests_properties(fuzz_${_name}_replay PROPERTIES TIMEOUT ${QEL_TEST_TIMEOUT})
endforeach()
