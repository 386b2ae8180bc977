orv_fuzz(gesture_strokes ${CMAKE_CURRENT_LIST_DIR}/gesture_strokes.cpp LIBS orv_wakeward)
