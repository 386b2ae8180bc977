// Above platform/ every owner is a std::unique_ptr or std::shared_ptr: no source of those layers
// holds a delete expression, so no tree change can leak or free twice by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/skin/skin_fixture.h"

namespace {

// The text with comments, string literals and character literals blanked out, lines kept.
std::string code_only(const std::string& text) {
    std::string out = text;
    enum class In { code, line_comment, block_comment, quoted };
    In in = In::code;
    char quote = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (in) {
        case In::code:
            if (c == '/' && next == '/')
                in = In::line_comment;
            else if (c == '/' && next == '*')
                in = In::block_comment;
            else if (c == '"' || c == '\'') {
                in = In::quoted;
                quote = c;
            } else {
                continue;
            }
            break;
        case In::line_comment:
            if (c == '\n')
                in = In::code;
            break;
        case In::block_comment:
            if (c == '*' && next == '/') {
                out[i] = out[i + 1] = ' ';
                ++i;
                in = In::code;
                continue;
            }
            break;
        case In::quoted:
            if (c == '\\') {
                out[i] = ' ';
                if (i + 1 < out.size() && out[i + 1] != '\n')
                    out[++i] = ' ';
                continue;
            }
            if (c == quote) {
                in = In::code;
                continue;
            }
            break;
        }
        if (out[i] != '\n')
            out[i] = ' ';
    }
    return out;
}

bool is_word(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The 1-based lines holding the word delete that is not a deleted function's "= delete".
std::vector<int> delete_lines(const std::string& text) {
    const std::string code = code_only(text);
    std::vector<int> lines;
    const std::string word = "delete";
    for (std::size_t at = code.find(word); at != std::string::npos; at = code.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at > 0 && is_word(code[at - 1])) || (end < code.size() && is_word(code[end])))
            continue;
        std::size_t before = at;
        while (before > 0 && std::isspace(static_cast<unsigned char>(code[before - 1])) != 0)
            --before;
        if (before > 0 && code[before - 1] == '=')
            continue;
        lines.push_back(1 + static_cast<int>(std::count(code.begin(), code.begin() + static_cast<long>(at), '\n')));
    }
    return lines;
}

TEST(Ownership, TheScanFindsDeleteExpressionsOnly) {
    struct Case {
        const char* text;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"delete p;", {1}},
        {"x;\n  delete[] buffer;", {2}},
        {"A(const A&) = delete;\nA& operator=(const A&) =\n    delete;", {}},
        {"// delete p;\n/* delete\n q */ f();", {}},
        {"log() << \"delete \\\" delete\"; char c = '\"'; delete q;", {1}},
        {"delete_buffer(b); undelete(x); bind(u\"delete\");", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(delete_lines(c.text), c.lines) << c.text;
}

TEST(Ownership, NoLayerAbovePlatformHoldsADeleteExpression) {
    const std::filesystem::path root(ORV_SOURCE_DIR);
    std::string found;
    for (const char* layer : {"foundation", "framework", "services", "launcher", "wakeward"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / layer)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            for (const int line : delete_lines(read_host_file(entry.path())))
                found += std::filesystem::relative(entry.path(), root).string() + ":" + std::to_string(line) + "\n";
        }
    EXPECT_TRUE(found.empty()) << found;
}

}  // namespace
