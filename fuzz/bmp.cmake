# The 16-bit BMP reader over arbitrary bytes, then the picture drawn from what it read.
orv_fuzz(bmp bmp.cpp LIBS orv_graphics)
