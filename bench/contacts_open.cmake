# The opening of the contact list in the real shell, tap to the first frame on screen, with
# 10,000 contacts beside 100 (program contacts_open_bench, run by bench/contacts_open): the frame
# watcher of the cold start and the screen reader of screendrive, which taps.
if(TARGET orv_frame_watcher)
  add_executable(contacts_open_bench ${CMAKE_CURRENT_LIST_DIR}/contacts_open.cpp)
  target_link_libraries(contacts_open_bench PRIVATE orv_frame_watcher orv_screen_reader orv_made_up_contacts)
  add_dependencies(contacts_open_bench orv_device_programs)
endif()
