orv_fuzz(edit_control ${CMAKE_CURRENT_LIST_DIR}/edit_control.cpp LIBS orv_platform)
