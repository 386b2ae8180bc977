# UTF-8 and UTF-16 conversions over arbitrary bytes and code units.
orv_fuzz(utf8 ${CMAKE_CURRENT_LIST_DIR}/utf8.cpp LIBS orv_platform_core)
