orv_fuzz(lock_queue ${CMAKE_CURRENT_LIST_DIR}/lock_queue.cpp LIBS orv_wakeward)
