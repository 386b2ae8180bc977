# The contacts catalog built from a contacts database of 10,000 contacts beside one plain SQLite
# read of the same rows, and the contact list opened from the home form with 10,000 contacts
# beside 100 (program contacts_bench), on throw-away copies of the built device. The made-up
# contacts are shared with the tap-to-frame measure of bench/contacts_open.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ORV_BENCH_LIBS REQUIRED IMPORTED_TARGET sqlite3 libpng libjpeg)
add_library(orv_made_up_contacts STATIC ${CMAKE_CURRENT_LIST_DIR}/made_up_contacts.cpp)
target_link_libraries(orv_made_up_contacts PUBLIC orv_services PRIVATE PkgConfig::ORV_BENCH_LIBS)
add_executable(contacts_bench ${CMAKE_CURRENT_LIST_DIR}/contacts_bench.cpp)
target_link_libraries(contacts_bench PRIVATE orv_launcher orv_made_up_contacts orv_test_support
  PkgConfig::ORV_BENCH_LIBS benchmark::benchmark benchmark::benchmark_main)
add_dependencies(contacts_bench orv_device_programs)
