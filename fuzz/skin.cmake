orv_fuzz(skin ${CMAKE_CURRENT_LIST_DIR}/skin.cpp LIBS orv_elements)
