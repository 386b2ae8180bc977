# Cold start: a program's spawn to its first frame (its first own damage), beside a bare Xlib
# window that is mapped and drawn once and a minimal GTK 3 window of the same size (programs
# cold_start_bench, bare_window and gtk_window, run by bench/cold_start). GTK is linked by its
# reference program only. The frame watcher (orv_frame_watcher) serves every measure up to a
# frame on screen.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ORV_BENCH_X11 QUIET IMPORTED_TARGET x11 xdamage)
pkg_check_modules(ORV_BENCH_GTK QUIET IMPORTED_TARGET gtk+-3.0)
if(ORV_BENCH_X11_FOUND)
  add_executable(bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
  target_link_libraries(bare_window PRIVATE PkgConfig::ORV_BENCH_X11)
  add_library(orv_frame_watcher STATIC ${CMAKE_CURRENT_LIST_DIR}/frame_watcher.cpp)
  target_include_directories(orv_frame_watcher PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(orv_frame_watcher PUBLIC PkgConfig::ORV_BENCH_X11)
  add_executable(cold_start_bench ${CMAKE_CURRENT_LIST_DIR}/cold_start.cpp)
  target_link_libraries(cold_start_bench PRIVATE orv_frame_watcher)
else()
  message(STATUS "x11 or xdamage not found: cold_start_bench is not built")
endif()
if(ORV_BENCH_GTK_FOUND)
  add_executable(gtk_window ${CMAKE_CURRENT_LIST_DIR}/gtk_window.cpp)
  target_link_libraries(gtk_window PRIVATE PkgConfig::ORV_BENCH_GTK)
else()
  message(STATUS "gtk+-3.0 not found: the GTK reference of cold_start is not built")
endif()
