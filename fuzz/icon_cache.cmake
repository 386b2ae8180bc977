# The icon cache file of any bytes.
orv_fuzz(icon_cache ${CMAKE_CURRENT_LIST_DIR}/icon_cache.cpp LIBS orv_services)
