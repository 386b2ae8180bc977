# A frame of the virtual list beside a whole-screen copy (program vlist_bench).
add_executable(vlist_bench ${CMAKE_CURRENT_LIST_DIR}/vlist_bench.cpp)
target_link_libraries(vlist_bench PRIVATE orv_elements benchmark::benchmark benchmark::benchmark_main)
