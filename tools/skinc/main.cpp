// skinc: the skin compiler.
//   skinc compile SOURCE OUT.skin [--palette FILE] [--art DIR]...
//                                   the readable source and its art to a binary skin with its
//                                   16-bit pictures beside it, named after the skin; into a
//                                   shell's skins/bin folder, with the shell's check of it
//   skinc check FILE.skin           the nodes the shell binds that the skin lacks
//   skinc dump FILE.skin            a binary skin in the source form, on standard output
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "author_notes.h"
#include "file_io.h"
#include "foundation/archive.h"
#include "framework/skin/skin_file.h"
#include "skin_binary.h"
#include "skin_compiler.h"
#include "shell_check.h"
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

void report(const fs::path& file, const SourceError& e) {
    std::cerr << file.string();
    if (e.line > 0)
        std::cerr << ":" << e.line;
    std::cerr << ": error: " << e.what() << "\n";
}

struct CompileRequest {
    fs::path source;
    fs::path out;
    fs::path palette;
    SkinOptions options;
};

bool read_palette(CompileRequest& request) {
    if (request.palette.empty())
        return true;
    std::string text;
    if (!read_input(request.palette, MAX_SOURCE_BYTES, text))
        return false;
    try {
        request.options.palette = parse_palette(text);
    } catch (const SourceError& e) {
        report(request.palette, e);
        return false;
    }
    return true;
}

// Every output goes to a temporary file first; the pictures replace theirs, then the skin
// does, only once the whole compile has succeeded.
int compile(CompileRequest request) {
    std::string text;
    if (!read_input(request.source, MAX_SOURCE_BYTES, text) || !read_palette(request))
        return 1;
    const fs::path& source = request.source;
    const fs::path& out = request.out;
    // The pictures carry the skin's name, so that skins sharing a folder never share a file.
    request.options.picture_prefix = out.stem().string() + "_";
    StagedFiles staged;
    auto stage = [&](const fs::path& target, const std::vector<std::uint8_t>& bytes, int line) {
        if (same_file(target, source))
            throw SourceError(line, "the output " + target.string() + " would replace the source");
        std::string error;
        if (!staged.add(target, bytes, error))
            throw SourceError(line, error);
    };
    std::error_code error;
    const bool had_folder = fs::exists(folder_of(out), error);
    try {
        fs::create_directories(folder_of(out), error);
        if (error)
            throw SourceError(0, "cannot make the folder " + folder_of(out).string() + ": " + error.message());
        const std::vector<std::uint8_t> skin = compile_skin(
            text, folder_of(source),
            [&](const PictureFile& p) {
                const fs::path target = folder_of(out) / (p.name + ".bmp");
                if (!same_file(target, p.art))
                    stage(target, p.bitmap, p.line);
            },
            request.options);
        stage(out, skin, 0);
        std::string commit_error;
        if (!staged.commit(commit_error))
            throw SourceError(0, commit_error);
        if (is_shell_skin_folder(folder_of(out)))
            for (const std::string& note : author_notes(source, text, skin, folder_of(out)))
                std::cerr << note << "\n";
    } catch (const SourceError& e) {
        report(source, e);
        if (!had_folder)
            fs::remove(folder_of(out), error);  // the folder made for it, left empty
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

// Whether the shell takes the skin: it refuses one that lacks a node its forms bind.
int check(const fs::path& path) {
    std::string data;
    if (!read_input(path, skin_format::MAX_FILE_SIZE, data))
        return 1;
    const ShellCheck result = check_with_shell(data);
    if (!result.ran) {
        std::cerr << "skinc: " << path.string() << ": " << result.lacking << "\n";
        return 1;
    }
    if (!result.binds) {
        std::cerr << "skinc: " << path.string() << ": the shell refuses this skin: it lacks the node "
                  << result.lacking << " (skins/NODES.md lists every node the shell binds)\n";
        return 1;
    }
    std::cout << path.string() << ": every node the shell binds is there\n";
    return 0;
}

int usage() {
    std::cerr << "usage: skinc compile SOURCE OUT.skin [--palette FILE] [--art DIR]...\n"
                 "       skinc check FILE.skin\n"
                 "       skinc dump FILE.skin\n";
    return 2;
}

// compile's words after SOURCE and OUT: the options, each with its value.
bool parse_compile(const std::vector<std::string>& args, CompileRequest& request) {
    request.source = args[1];
    request.out = args[2];
    for (std::size_t i = 3; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return false;
        if (args[i] == "--palette" && request.palette.empty())
            request.palette = args[i + 1];
        else if (args[i] == "--art")
            request.options.own_art.emplace_back(args[i + 1]);
        else
            return false;
    }
    return true;
}

int run(const std::vector<std::string>& args) {
    CompileRequest request;
    if (args.size() >= 3 && args[0] == "compile" && parse_compile(args, request))
        return compile(request);
    if (args.size() == 2 && args[0] == "dump")
        return dump(args[1]);
    if (args.size() == 2 && args[0] == "check")
        return check(args[1]);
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
