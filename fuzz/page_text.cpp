// Reads arbitrary bytes as a web page with the browser stand-in's reader, and as a command line
// that may name a page. Every block holds text with no space at either end and no two spaces in
// a row; a page path is never empty and always ends in .htm or .html.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "device/phoneprog/page_text.h"
#include "platform/utf8.h"

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

bool ends_with_page_suffix(std::u16string path) {
    for (char16_t& c : path)
        c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    const auto ends = [&](const std::u16string& tail) {
        return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
    };
    return ends(u".htm") || ends(u".html");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > PAGE_MAX_BYTES)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const PageBlock& block : page_blocks(bytes)) {
        check(!block.text.empty());
        check(block.text.front() != u' ' && block.text.back() != u' ');
        check(block.text.find(u"  ") == std::u16string::npos);
    }
    if (const auto path = local_page_path(from_utf8(bytes))) {
        check(!path->empty());
        check(ends_with_page_suffix(*path));
    }
    return 0;
}
