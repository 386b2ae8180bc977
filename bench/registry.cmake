# Registry reads and the log switch beside a hash-map lookup (program registry_bench).
add_executable(registry_bench ${CMAKE_CURRENT_LIST_DIR}/registry_bench.cpp)
target_link_libraries(registry_bench PRIVATE orv_foundation benchmark::benchmark benchmark::benchmark_main)
