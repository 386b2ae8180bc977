orv_fuzz(archive ${CMAKE_CURRENT_LIST_DIR}/archive.cpp LIBS orv_foundation)
