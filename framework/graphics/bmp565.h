#pragma once
// The reader of 16-bit BMP files holding 5-6-5 pixels.
#include <memory>

class ByteReader;
class Surface565;

// A new memory surface with the file's pixels, or null when the file is not a 16-bit bitmap or
// its header does not hold together. Pixels of rows a short file lacks are undefined.
std::unique_ptr<Surface565> read_bmp565(ByteReader& reader);
