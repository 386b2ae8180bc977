#pragma once
// UTF-16 <-> UTF-8, where the stand-in hands text to the host (file names, titles, arguments).
#include <string>

// Unpaired surrogates become U+FFFD.
std::string to_utf8(const std::u16string& text);
std::string to_utf8(const char16_t* text);
// Invalid or overlong sequences become U+FFFD; characters above U+FFFF become surrogate pairs.
std::u16string from_utf8(const std::string& text);
