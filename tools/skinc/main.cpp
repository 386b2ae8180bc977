// skinc: the skin compiler.
//   skinc compile SOURCE OUT.skin   the readable source and its art to a binary skin with its
//                                   16-bit pictures beside it
//   skinc dump FILE.skin            a binary skin in the source form, on standard output
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "file_io.h"
#include "foundation/archive.h"
#include "framework/skin/skin_file.h"
#include "skin_binary.h"
#include "skin_compiler.h"
#include "skin_source.h"

namespace fs = std::filesystem;

namespace {

fs::path folder_of(const fs::path& file) { return file.parent_path().empty() ? fs::path(".") : file.parent_path(); }

bool read_input(const fs::path& path, std::size_t limit, std::string& out) {
    std::string error;
    if (read_regular_file(path, limit, out, error))
        return true;
    std::cerr << "skinc: cannot read " << path.string() << ": " << error << "\n";
    return false;
}

// Every output goes to a temporary file first; the pictures replace theirs, then the skin
// does, only once the whole compile has succeeded.
int compile(const fs::path& source, const fs::path& out) {
    std::string text;
    if (!read_input(source, MAX_SOURCE_BYTES, text))
        return 1;
    StagedFiles staged;
    auto stage = [&](const fs::path& target, const std::vector<std::uint8_t>& bytes, int line) {
        if (same_file(target, source))
            throw SourceError(line, "the output " + target.string() + " would replace the source");
        std::string error;
        if (!staged.add(target, bytes, error))
            throw SourceError(line, error);
    };
    try {
        const std::vector<std::uint8_t> skin = compile_skin(text, folder_of(source), [&](const Picture& p) {
            const fs::path target = folder_of(out) / (p.name + ".bmp");
            if (!same_file(target, p.art))
                stage(target, p.bitmap, p.line);
        });
        stage(out, skin, 0);
        std::string error;
        if (!staged.commit(error))
            throw SourceError(0, error);
    } catch (const SourceError& e) {
        std::cerr << source.string();
        if (e.line > 0)
            std::cerr << ":" << e.line;
        std::cerr << ": error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int dump(const fs::path& path) {
    std::string data;
    if (!read_input(path, skin_format::MAX_FILE_SIZE, data))
        return 1;
    const SkinFile file(ByteBuffer(data.data(), static_cast<int>(data.size())));
    if (!file.ok()) {
        std::cerr << "skinc: " << path.string() << ": not a valid skin: " << file.error() << "\n";
        return 1;
    }
    try {
        std::cout << format_source(read_binary(file));
    } catch (const SourceError& e) {
        std::cerr << "skinc: " << path.string() << ": cannot dump: " << e.what() << "\n";
        return 1;
    }
    return std::cout ? 0 : 1;
}

int usage() {
    std::cerr << "usage: skinc compile SOURCE OUT.skin\n"
                 "       skinc dump FILE.skin\n";
    return 2;
}

int run(const std::vector<std::string>& args) {
    if (args.size() == 3 && args[0] == "compile")
        return compile(args[1], args[2]);
    if (args.size() == 2 && args[0] == "dump")
        return dump(args[1]);
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        // Out of memory or a failing system call: a message, never an abort.
        std::cerr << "skinc: error: " << e.what() << "\n";
        return 1;
    }
}
