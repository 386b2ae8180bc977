#include "skin_source.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include "platform/utf8.h"

namespace {

// Deeper trees are refused, well inside what the skin reader takes.
constexpr int MAX_NODE_DEPTH = 200;

// Indexed by Kind, so the order must be that of the enum: read_node turns a position found here
// straight into a Kind.
const char* const KIND_WORDS[KIND_COUNT] = {"int", "font", "point", "string", "picture", "color"};

// yaml-cpp counts lines from 0, SourceError from 1; a node without a position gives 0, which means
// no line applies.
int line_of(const YAML::Node& node) { return node.Mark().is_null() ? 0 : node.Mark().line + 1; }

[[noreturn]] void fail(const YAML::Node& node, const std::string& message) {
    throw SourceError(line_of(node), message);
}

// A text as the skin can hold it: UTF-8 that the file's UTF-16 gives back unchanged, and no
// U+0000, which would end it there.
std::string scalar(const YAML::Node& node, const std::string& what) {
    if (!node.IsScalar())
        fail(node, what + " must be a text");
    const std::string& text = node.Scalar();
    if (text.find('\0') != std::string::npos)
        fail(node, what + " holds U+0000, which a skin cannot hold inside a text");
    if (to_utf8(from_utf8(text)) != text)
        fail(node, what + " is not valid UTF-8");
    return text;
}

// Reads a whole number in lo to hi, both ends allowed. The base is 10 unless a hex prefix is seen,
// so "010" is ten and not eight, while "-0x10" is -16.
long long integer(const YAML::Node& node, const std::string& what, long long lo, long long hi) {
    if (!node.IsScalar())
        fail(node, what + " must be a number");
    const std::string text = node.Scalar();
    long long value = 0;
    std::size_t used = 0;
    const bool hex_digits = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0 || text.rfind("-0x", 0) == 0;
    // stoll throws both for a text without digits and for one beyond 64 bits; either ends as the
    // same message at the node's line.
    try {
        value = std::stoll(text, &used, hex_digits ? 16 : 10);
    } catch (const std::exception&) {
        fail(node, what + " must be a number, not \"" + text + "\"");
    }
    // stoll stops quietly at the first character it cannot use: "12px" gives 12 with 2 of 4
    // characters used, and is refused here.
    if (used != text.size())
        fail(node, what + " must be a number, not \"" + text + "\"");
    if (value < lo || value > hi)
        fail(node, what + " " + text + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
    return value;
}

// The result has exactly count entries, so callers index it without a check of their own.
std::vector<long long> numbers(const YAML::Node& node, const std::string& what, std::size_t count, long long lo,
                               long long hi) {
    if (!node.IsSequence() || node.size() != count)
        fail(node, what + " must be a list of " + std::to_string(count) + " numbers");
    std::vector<long long> out;
    for (const YAML::Node& item : node)
        out.push_back(integer(item, what, lo, hi));
    return out;
}

// Keeps order and repeats as they stand. An empty list gives an empty table, but a key with no
// value is null, not a list, and is refused.
std::vector<std::string> table(const YAML::Node& node, const std::string& what) {
    if (!node.IsSequence())
        fail(node, what + " must be a list of texts");
    std::vector<std::string> out;
    for (const YAML::Node& item : node)
        out.push_back(scalar(item, "an entry of " + what));
    return out;
}

// Fills only the fields that belong to the kind and leaves the others at their defaults. The line
// kept is that of the value, while read_node reports a repeated name at its key.
Attribute read_attribute(Kind kind, const std::string& name, const YAML::Node& value) {
    Attribute a;
    a.name = name;
    a.kind = kind;
    a.line = line_of(value);
    const std::string what = std::string(KIND_WORDS[static_cast<int>(kind)]) + " attribute \"" + name + "\"";
    switch (kind) {
    case Kind::Integer:
        // The range joins signed and unsigned 32 bits, so a value can be written either way:
        // 0xFFFFFFFF passes as 4294967295 and is stored as -1, which is also how format_value
        // prints it.
        a.number = static_cast<std::int32_t>(
            integer(value, what, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::uint32_t>::max()));
        break;
    case Kind::Font:
    case Kind::String: a.text = scalar(value, what); break;
    case Kind::Point: {
        const auto v = numbers(value, what, 2, -32768, 32767);
        a.px = static_cast<std::int16_t>(v[0]);
        a.py = static_cast<std::int16_t>(v[1]);
        break;
    }
    case Kind::Color: {
        // Both lengths are tested here because numbers takes a single exact count. With three
        // entries the fourth byte stays 0.
        if (!value.IsSequence() || (value.size() != 3 && value.size() != 4))
            fail(value, what + " must be a list [red, green, blue]");
        const auto v = numbers(value, what, value.size(), 0, 255);
        for (std::size_t i = 0; i < v.size(); ++i)
            a.rgba[i] = static_cast<std::uint8_t>(v[i]);
        break;
    }
    case Kind::Picture: {
        // A bare text is short for a map with only a file: both give whole_picture, and
        // format_value writes the map form for either.
        if (value.IsScalar()) {
            a.text = scalar(value, what);
            a.whole_picture = true;
            break;
        }
        // Looking up a missing key through a const node gives an undefined node, which tests
        // false, and adds nothing to the tree.
        if (!value.IsMap() || !value["file"])
            fail(value, what + " must name its art: {file: NAME, x: [4 stops], y: [4 stops]}");
        // Without this pass a misspelt key such as "flags" would be dropped silently, as the
        // lookups below ask only for the names they know.
        for (const auto& item : value) {
            const std::string key = scalar(item.first, "a key of " + what);
            if (key != "file" && key != "x" && key != "y" && key != "flag")
                fail(item.first, what + " has an unknown key \"" + key + "\"");
        }
        a.text = scalar(value["file"], what + " file");
        // The negations make both sides bool, so they differ exactly when one of the two lists is
        // given without the other.
        if (!value["x"] != !value["y"])
            fail(value, what + " needs both x and y stops, or neither");
        a.whole_picture = !value["x"];
        if (!a.whole_picture) {
            const auto xs = numbers(value["x"], what + " x", 4, 0, 65535);
            const auto ys = numbers(value["y"], what + " y", 4, 0, 65535);
            for (int i = 0; i < 4; ++i) {
                a.xs[i] = static_cast<std::uint16_t>(xs[i]);
                a.ys[i] = static_cast<std::uint16_t>(ys[i]);
            }
        }
        if (value["flag"])
            a.flag = static_cast<std::uint8_t>(integer(value["flag"], what + " flag", 0, 255));
        break;
    }
    }
    return a;
}

// Reads one node and, by recursion, its children. Top-level nodes have depth 0, and left is one
// counter for the whole skin, passed by reference, so a subtree repeated through an alias is paid
// for at each place it appears.
SourceNode read_node(const YAML::Node& node, const std::string& name, int depth, std::size_t& left) {
    if (!node.IsMap())
        fail(node, "a node must be a mapping of its attributes and children");
    if (depth > MAX_NODE_DEPTH)
        fail(node, "nodes nest more than " + std::to_string(MAX_NODE_DEPTH) + " deep");
    // Paid before anything is built, so a source that expands hugely stops early instead of
    // filling memory first.
    spend_items(left, 1, line_of(node));
    SourceNode out;
    out.name = name;
    out.line = line_of(node);
    // Repeats are judged by kind and name together: an int and a string may share a name. Since
    // type and id are entered as strings, "type: a" beside a string block that also holds type is
    // a repeat. The set spans the whole node, so it also covers two blocks of the same kind.
    std::set<std::pair<int, std::string>> seen;
    auto add = [&](Attribute a, const YAML::Node& where) {
        spend_items(left, 1, line_of(where));
        if (!seen.insert({static_cast<int>(a.kind), a.name}).second)
            fail(where,
                 std::string(KIND_WORDS[static_cast<int>(a.kind)]) + " attribute \"" + a.name + "\" is given twice");
        out.attributes.push_back(std::move(a));
    };
    for (const auto& item : node) {
        const std::string key = scalar(item.first, "a node key");
        if (key == "type" || key == "id") {
            add(read_attribute(Kind::String, key, item.second), item.first);
            continue;
        }
        if (key == "children") {
            if (!item.second.IsSequence())
                fail(item.second, "children must be a list of nodes");
            // Children carry no name, as only top-level nodes are named; each level adds one to
            // the depth tested above.
            for (const YAML::Node& child : item.second)
                out.children.push_back(read_node(child, "", depth + 1, left));
            continue;
        }
        const auto word =
            std::find_if(std::begin(KIND_WORDS), std::end(KIND_WORDS), [&](const char* w) { return key == w; });
        if (word == std::end(KIND_WORDS))
            fail(item.first, "unknown node key \"" + key +
                                 "\" (expected type, id, int, font, point, string, picture, color, children)");
        if (!item.second.IsMap())
            fail(item.second, key + " must be a mapping of attribute names to values");
        // The position of the word is the numeric value of its Kind: "point" is found at 2, which
        // is Kind::Point.
        const Kind kind = static_cast<Kind>(word - std::begin(KIND_WORDS));
        for (const auto& attr : item.second)
            add(read_attribute(kind, scalar(attr.first, "an attribute name"), attr.second), attr.first);
    }
    return out;
}

// Source text: plain where YAML reads it back unchanged, else double-quoted with escapes.
std::string quoted(const std::string& text) {
    // An empty text must be quoted, or it would read back as null. The first character has to be a
    // letter, digit or underscore, so "-1" is quoted while "a-1" and "12" stay plain; a plain
    // number is no trouble because scalar takes its text as written.
    bool plain = !text.empty();
    for (std::size_t i = 0; i < text.size() && plain; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        plain = word || (i > 0 && (c == '.' || c == '-' || c == '#' || c == '/'));
    }
    // A bare null would come back as a null node, which scalar refuses. The others are words that
    // YAML 1.1 readers can take for booleans.
    static const std::set<std::string> SPECIAL{"true",  "false", "null", "yes",   "no",   "on",   "off",
                                               "y",     "n",     "True", "False", "Null", "NULL", "TRUE",
                                               "FALSE", "Yes",   "No",   "On",    "Off"};
    if (plain && SPECIAL.count(text) == 0)
        return text;
    std::string out = "\"";
    static const char HEX[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const unsigned char c = static_cast<unsigned char>(ch);
        // Next line, line and paragraph separators would break the line inside quotes. They are
        // written as code points: the YAML reader turns "\N" into a lone Latin-1 byte.
        if (text.compare(i, 2, "\xC2\x85") == 0 || text.compare(i, 3, "\xE2\x80\xA8") == 0 ||
            text.compare(i, 3, "\xE2\x80\xA9") == 0) {
            out += c == 0xC2 ? "\\u0085" : text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            // Skips the rest of the sequence, one byte after 0xC2 or two after 0xE2; the loop's
            // own step takes the first.
            i += c == 0xC2 ? 1 : 2;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            // Control characters become two hex digits, a line feed for example \x0A from 0 and
            // 10. Bytes from 0x80 up go out unchanged below, as parts of UTF-8 sequences.
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 15];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

void format_table(std::ostringstream& out, const char* name, const std::vector<std::string>& entries) {
    out << name << ":";
    // A name with nothing after it would read back as null, which table refuses, so an empty table
    // is written as a list.
    if (entries.empty()) {
        out << " []\n";
        return;
    }
    out << "\n";
    for (const std::string& e : entries)
        out << "  - " << quoted(e) << "\n";
}

// The inverse of read_attribute: what it leaves out must equal the default that the reader puts
// in.
std::string format_value(const Attribute& a) {
    std::ostringstream out;
    switch (a.kind) {
    case Kind::Integer: out << a.number; break;
    case Kind::Font:
    case Kind::String: out << quoted(a.text); break;
    case Kind::Point: out << "[" << a.px << ", " << a.py << "]"; break;
    case Kind::Color:
        // The casts matter: a stream prints a uint8_t as a character. The fourth byte appears only
        // when it is not 0, so 255, 0, 16, 0 becomes [255, 0, 16].
        out << "[" << int(a.rgba[0]) << ", " << int(a.rgba[1]) << ", " << int(a.rgba[2]);
        if (a.rgba[3] != 0)
            out << ", " << int(a.rgba[3]);
        out << "]";
        break;
    case Kind::Picture:
        out << "{file: " << quoted(a.text);
        // Leaving out both lists is what tells the reader that the whole picture is meant, so they
        // are written together or not at all.
        if (!a.whole_picture) {
            out << ", x: [" << a.xs[0] << ", " << a.xs[1] << ", " << a.xs[2] << ", " << a.xs[3] << "]";
            out << ", y: [" << a.ys[0] << ", " << a.ys[1] << ", " << a.ys[2] << ", " << a.ys[3] << "]";
        }
        if (a.flag != 0)
            out << ", flag: " << int(a.flag);
        out << "}";
        break;
    }
    return out.str();
}

// One node's body at an indent: type and id first, then the kinds in file order, then children.
void format_node(std::ostringstream& out, const SourceNode& node, const std::string& indent, bool first_dash) {
    // For a list item the last two blanks of the indent become "- ", so its first line starts in
    // the same column as the rest: an indent of 8 gives 6 blanks and the dash. The indent must be
    // at least 2 long then.
    std::string lead = first_dash ? indent.substr(0, indent.size() - 2) + "- " : indent;
    bool wrote = false;
    // Only the first line written carries the dash, whichever kind of line that turns out to be;
    // the attribute lines below can use the plain indent because a kind line has gone before them.
    auto line = [&](const std::string& text) {
        out << (wrote ? indent : lead) << text << "\n";
        wrote = true;
    };
    // Pointers are sorted, so the caller's node keeps its order and no attribute is copied.
    std::vector<const Attribute*> sorted;
    for (const Attribute& a : node.attributes)
        sorted.push_back(&a);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Attribute* x, const Attribute* y) {
        return std::make_pair(static_cast<int>(x->kind), x->name) < std::make_pair(static_cast<int>(y->kind), y->name);
    });
    // Only strings of these names get the short form; an int named id stays in its int block. The
    // filter below leaves out the same two, or they would be written twice and refused as repeats
    // on reading.
    const char* shorthands[] = {"type", "id"};
    for (const char* key : shorthands)
        for (const Attribute* a : sorted)
            if (a->kind == Kind::String && a->name == key)
                line(std::string(key) + ": " + format_value(*a));
    for (int k = 0; k < KIND_COUNT; ++k) {
        std::vector<const Attribute*> of_kind;
        for (const Attribute* a : sorted)
            if (static_cast<int>(a->kind) == k && !(a->kind == Kind::String && (a->name == "type" || a->name == "id")))
                of_kind.push_back(a);
        // A kind word with nothing under it would be null, not a mapping, and read_node would
        // refuse it.
        if (of_kind.empty())
            continue;
        line(std::string(KIND_WORDS[k]) + ":");
        for (const Attribute* a : of_kind)
            out << indent << "  " << quoted(a->name) << ": " << format_value(*a) << "\n";
    }
    if (!node.children.empty()) {
        line("children:");
        // Four more blanks: two for the list under children and two for the dash, which takes the
        // place of the latter.
        for (const SourceNode& child : node.children)
            format_node(out, child, indent + "    ", true);
    }
    // A node with no attributes and no children still has to read back as a mapping; as a child it
    // becomes "- {}".
    if (!wrote)
        out << lead << "{}\n";
}

}  // namespace

void spend_items(std::size_t& left, std::size_t items, int line) {
    // Compared before subtracting, as left is unsigned and would wrap past 0. The last item may be
    // spent: with 1 left, taking 1 succeeds and the next call throws.
    if (items > left)
        throw SourceError(line, "the skin expands to more than " + std::to_string(MAX_ITEMS) + " nodes and attributes");
    left -= items;
}

const char* kind_keyword(Kind kind) { return KIND_WORDS[static_cast<int>(kind)]; }

SourceSkin parse_source(const std::string& text) {
    YAML::Node root;
    try {
        root = YAML::Load(text);
    } catch (const YAML::DeepRecursion& e) {
        throw SourceError(
            e.mark.is_null() ? 0 : e.mark.line + 1,
            "lists and mappings nest " + std::to_string(e.depth()) + " levels deep, deeper than can be read");
    } catch (const YAML::Exception& e) {
        throw SourceError(e.mark.is_null() ? 0 : e.mark.line + 1, e.msg);
    }
    if (!root.IsMap())
        throw SourceError(line_of(root),
                          "a skin source is a mapping with \"nodes\" (and optionally \"pictures\", "
                          "\"fonts\", \"strings\")");
    SourceSkin skin;
    std::size_t left = MAX_ITEMS;
    try {
        for (const auto& item : root) {
            const std::string key = scalar(item.first, "a top-level key");
            if (key == "pictures") {
                skin.pictures = table(item.second, key);
                skin.pictures_line = line_of(item.second);
            } else if (key == "fonts") {
                skin.fonts = table(item.second, key);
            } else if (key == "strings") {
                skin.strings = table(item.second, key);
            } else if (key == "nodes") {
                if (!item.second.IsMap())
                    fail(item.second, "nodes must be a mapping of node names to nodes");
                std::set<std::string> names;
                for (const auto& n : item.second) {
                    const std::string name = scalar(n.first, "a node name");
                    if (name.empty())
                        fail(n.first, "a top-level node needs a name");
                    if (!names.insert(name).second)
                        fail(n.first, "node \"" + name + "\" is given twice");
                    skin.nodes.push_back(read_node(n.second, name, 0, left));
                    skin.nodes.back().line = line_of(n.first);
                }
            } else {
                fail(item.first, "unknown top-level key \"" + key + "\" (expected pictures, fonts, strings, nodes)");
            }
        }
    } catch (const YAML::Exception& e) {
        throw SourceError(e.mark.is_null() ? 0 : e.mark.line + 1, e.msg);
    }
    return skin;
}

// Tables keep their order, while nodes are sorted by name through pointers, which leaves the skin
// untouched.
std::string format_source(const SourceSkin& skin) {
    std::ostringstream out;
    out << "# skin source: the tables in file order, then the named nodes\n";
    format_table(out, "pictures", skin.pictures);
    format_table(out, "fonts", skin.fonts);
    format_table(out, "strings", skin.strings);
    std::vector<const SourceNode*> nodes;
    for (const SourceNode& n : skin.nodes)
        nodes.push_back(&n);
    std::sort(nodes.begin(), nodes.end(), [](const SourceNode* a, const SourceNode* b) { return a->name < b->name; });
    out << "nodes:";
    // Without the braces an empty set of nodes would read back as null and be refused.
    if (nodes.empty())
        out << " {}";
    out << "\n";
    for (const SourceNode* n : nodes) {
        out << "  " << quoted(n->name) << ":\n";
        format_node(out, *n, "    ", false);
    }
    return out.str();
}
