orv_fuzz(text ${CMAKE_CURRENT_LIST_DIR}/text.cpp LIBS orv_foundation)
