# Device paths from arbitrary text: none may map outside the device root.
orv_fuzz(device_path ${CMAKE_CURRENT_LIST_DIR}/device_path.cpp LIBS orv_platform_core)
