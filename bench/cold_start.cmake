# Cold start: a program's spawn to its first frame (its first own damage), beside a bare Xlib
# window that is mapped and drawn once (programs cold_start_bench and bare_window, run by
# bench/cold_start).
find_package(PkgConfig REQUIRED)
pkg_check_modules(ORV_BENCH_X11 QUIET IMPORTED_TARGET x11 xdamage)
if(ORV_BENCH_X11_FOUND)
  add_executable(bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
  target_link_libraries(bare_window PRIVATE PkgConfig::ORV_BENCH_X11)
  add_executable(cold_start_bench ${CMAKE_CURRENT_LIST_DIR}/cold_start.cpp)
  target_link_libraries(cold_start_bench PRIVATE PkgConfig::ORV_BENCH_X11)
else()
  message(STATUS "x11 or xdamage not found: cold_start_bench is not built")
endif()
