#include "author_notes.h"

#include <algorithm>
#include <map>
#include <optional>

#include "closest_name.h"
#include "file_io.h"
#include "foundation/archive.h"
#include "framework/skin/language_table.h"
#include "platform/utf8.h"
#include "shell_check.h"
#include "skin_compiler.h"
#include "skin_source.h"

namespace fs = std::filesystem;

namespace {

struct Named {
    std::string name;
    int line = 0;
};

std::string warning(const fs::path& source, int line, const std::string& text) {
    return source.string() + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": warning: " + text;
}

// A node's id where the source writes it.
Named id_of(const SourceNode& node) {
    for (const Attribute& a : node.attributes)
        if (a.kind == Kind::String && a.name == "id")
            return {a.text, a.line};
    return {"", node.line};
}

void ids_below(const SourceNode& node, std::vector<Named>& out) {
    for (const SourceNode& child : node.children) {
        out.push_back(id_of(child));
        ids_below(child, out);
    }
}

// The named one closest to name, if any.
std::optional<Named> closest(const std::string& name, const std::vector<Named>& candidates) {
    std::vector<std::string> names;
    for (const Named& c : candidates)
        names.push_back(c.name);
    const std::string best = closest_name(name, names);
    for (const Named& c : candidates)
        if (!best.empty() && c.name == best)
            return c;
    return std::nullopt;
}

// The node the shell lacks, said at the source's name closest to it.
std::string lacking_note(const fs::path& source, const SourceSkin& skin, const std::string& lacking) {
    const std::string refused = "the shell refuses this skin: it lacks the node " + lacking +
                                " (skins/NODES.md lists every node the shell binds)";
    const std::size_t slash = lacking.find('/');
    const std::string form = lacking.substr(0, slash);
    std::vector<Named> candidates;
    const SourceNode* parent = nullptr;
    for (const SourceNode& n : skin.nodes) {
        candidates.push_back({n.name, n.line});
        if (n.name == form)
            parent = &n;
    }
    std::string wanted = form;
    if (slash != std::string::npos && parent != nullptr) {
        wanted = lacking.substr(lacking.rfind('/') + 1);
        candidates.clear();
        ids_below(*parent, candidates);
    }
    const std::optional<Named> near = closest(wanted, candidates);
    if (!near)
        return warning(source, parent != nullptr ? parent->line : 0, refused);
    return warning(source, near->line, "\"" + near->name + "\": did you mean \"" + wanted + "\"? " + refused);
}

// The keys of every language file of the program folder, by file name.
std::map<std::string, std::vector<std::string>> language_keys(const fs::path& program_folder) {
    std::map<std::string, std::vector<std::string>> out;
    std::error_code error;
    for (fs::directory_iterator it(program_folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() != ".lng")
            continue;
        std::string bytes;
        std::string ignored;
        if (!read_regular_file(it->path(), MAX_SOURCE_BYTES, bytes, ignored))
            continue;  // the shell could not read it either
        const ByteBuffer buffer(bytes.data(), static_cast<int>(bytes.size()));
        MemoryReader reader(buffer);
        std::vector<std::string>& keys = out[it->path().filename().string()];
        for (const auto& [key, text] : parse_language_text(read_text_wide(reader, buffer.size())))
            keys.push_back(to_utf8(key));
    }
    return out;
}

void text_notes(const fs::path& source, const std::vector<SourceNode>& nodes,
                const std::map<std::string, std::vector<std::string>>& languages, std::vector<std::string>& out) {
    for (const SourceNode& n : nodes) {
        for (const Attribute& a : n.attributes) {
            if (a.kind != Kind::String || a.name != "text")
                continue;
            std::string lacking;
            const std::vector<std::string>* keys = nullptr;
            for (const auto& [file, file_keys] : languages)
                if (std::find(file_keys.begin(), file_keys.end(), a.text) == file_keys.end()) {
                    lacking += (lacking.empty() ? "" : ", ") + file;
                    keys = &file_keys;
                }
            const std::string note =
                keys == nullptr ? std::string()
                                : warning(source, a.line,
                                          "text \"" + a.text + "\" is no key of " + lacking +
                                              ", which show it as it stands" + did_you_mean(a.text, *keys));
            // A node that an alias repeats is one place in the source.
            if (!note.empty() && std::find(out.begin(), out.end(), note) == out.end())
                out.push_back(note);
        }
        text_notes(source, n.children, languages, out);
    }
}

// The folder as a whole path without a trailing separator.
fs::path whole_folder(const fs::path& folder) {
    const fs::path absolute = fs::absolute(folder).lexically_normal();
    return absolute.has_filename() ? absolute : absolute.parent_path();
}

}  // namespace

bool is_shell_skin_folder(const fs::path& folder) {
    const fs::path bin = whole_folder(folder);
    return bin.filename() == "bin" && bin.parent_path().filename() == "skins";
}

std::vector<std::string> author_notes(const fs::path& source, const std::string& source_text,
                                      const std::vector<std::uint8_t>& skin, const fs::path& skins_bin) {
    std::vector<std::string> out;
    const SourceSkin parsed = parse_source(source_text);
    const ShellCheck check = check_with_shell(std::string(skin.begin(), skin.end()));
    if (!check.ran)
        out.push_back(warning(source, 0, "the shell's check could not run: " + check.lacking));
    else if (!check.binds)
        out.push_back(lacking_note(source, parsed, check.lacking));
    text_notes(source, parsed.nodes, language_keys(whole_folder(skins_bin).parent_path().parent_path()), out);
    return out;
}
