# Web pages of any bytes through the browser stand-in's page reader.
orv_fuzz(page_text ${CMAKE_CURRENT_LIST_DIR}/page_text.cpp LIBS orv_page_text)
