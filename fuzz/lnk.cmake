# Shortcut files of any bytes through the shell's and the platform's readers.
orv_fuzz(lnk ${CMAKE_CURRENT_LIST_DIR}/lnk.cpp LIBS orv_services)
