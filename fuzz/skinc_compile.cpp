// Compiles arbitrary text as a skin source, with the test skin's art for its pictures. A source
// that compiles gives a skin the reader checks (the compiler refuses any other), and its dump
// compiles again to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/archive.h"
#include "framework/skin/skin_file.h"
#include "skin_binary.h"
#include "skin_compiler.h"
#include "skin_source.h"

namespace {

bool compile(const std::string& text, std::vector<std::uint8_t>& bytes) {
    try {
        bytes = compile_skin(text, SKINC_ART_DIR, [](const PictureFile&) {});
        return true;
    } catch (const SourceError&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16)
        return 0;
    std::vector<std::uint8_t> first;
    if (!compile(std::string(reinterpret_cast<const char*>(data), size), first))
        return 0;
    const SkinFile file(ByteBuffer(first.data(), static_cast<int>(first.size())));
    if (!file.ok())
        __builtin_trap();  // the compiler checks what it writes
    std::vector<std::uint8_t> again;
    if (!compile(format_source(read_binary(file)), again) || again != first)
        __builtin_trap();  // a dump compiles back to the file it came from
    return 0;
}
