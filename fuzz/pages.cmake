orv_fuzz(pages ${CMAKE_CURRENT_LIST_DIR}/pages.cpp LIBS orv_launcher)
