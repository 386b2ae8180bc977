# The pixel engine beside pixman and memcpy, over 480 x 640 surfaces (program graphics_bench).
find_package(PkgConfig REQUIRED)
pkg_check_modules(ORV_PIXMAN QUIET IMPORTED_TARGET pixman-1)
if(ORV_PIXMAN_FOUND)
  add_executable(graphics_bench ${CMAKE_CURRENT_LIST_DIR}/graphics_ops.cpp)
  target_link_libraries(graphics_bench PRIVATE orv_graphics PkgConfig::ORV_PIXMAN benchmark::benchmark
                        benchmark::benchmark_main)
else()
  message(STATUS "pixman-1 not found: graphics_bench is not built")
endif()
