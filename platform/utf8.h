#pragma once
// UTF-16 <-> UTF-8, where the stand-in hands text to the host (file names, titles, arguments).
#include <string>
#include <string_view>

// Unpaired surrogates become U+FFFD.
std::string to_utf8(const std::u16string& text);
std::string to_utf8(const char16_t* text);
// Invalid or overlong sequences become U+FFFD; characters above U+FFFF become surrogate pairs.
std::u16string from_utf8(const std::string& text);
// The same, written at out (many texts can share one buffer), which has room for text.size() code units; answers the
// end of what was written.
char16_t* utf8_to_utf16(std::string_view text, char16_t* out);
