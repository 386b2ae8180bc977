orv_fuzz(lng ${CMAKE_CURRENT_LIST_DIR}/lng.cpp LIBS orv_skin)
