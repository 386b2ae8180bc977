# A frame of the home form on the default skin and a frame in drag mode, beside a whole-screen
# copy (program home_bench), on a throw-away copy of the built device.
add_executable(home_bench ${CMAKE_CURRENT_LIST_DIR}/home_bench.cpp)
target_link_libraries(home_bench PRIVATE orv_launcher orv_test_support benchmark::benchmark
  benchmark::benchmark_main)
add_dependencies(home_bench orv_device_programs)
