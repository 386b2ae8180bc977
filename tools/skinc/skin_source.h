#pragma once
// The skin as the compiler sees it: the three tables and the node trees with their typed
// attributes, read from the readable source form or from a binary skin, and written back to
// either. Texts are UTF-8.
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// An error in a source file, with the line it names (1-based; 0 when none applies).
class SourceError : public std::runtime_error {
public:
    SourceError(int line, const std::string& message) : std::runtime_error(message), line(line) {}
    int line;
};

// The most nodes and attributes a skin may expand to: aliases in a source repeat what they
// name, and a dump prints child records that parents share once per parent.
constexpr std::size_t MAX_ITEMS = std::size_t{1} << 20;
// Takes items from what is left of MAX_ITEMS; SourceError at the line once it is spent.
void spend_items(std::size_t& left, std::size_t items, int line);

enum class Kind : std::uint8_t { Integer, Font, Point, String, Picture, Color };
constexpr int KIND_COUNT = 6;
// The source keyword of a kind: "int", "font", "point", "string", "picture", "color".
const char* kind_keyword(Kind kind);

struct Attribute {
    std::string name;
    Kind kind = Kind::Integer;
    std::int32_t number = 0;  // int
    std::string text;         // font description, string, or picture file
    std::int16_t px = 0;      // point
    std::int16_t py = 0;
    std::array<std::uint16_t, 4> xs{};   // picture: p0.x .. p3.x
    std::array<std::uint16_t, 4> ys{};   // picture: p0.y .. p3.y
    bool whole_picture = false;          // picture without stops: the art's whole area
    std::uint8_t flag = 0;               // picture
    std::array<std::uint8_t, 4> rgba{};  // color: red, green, blue, reserved byte
    int line = 0;
};

struct SourceNode {
    std::string name;  // top-level nodes only
    std::vector<Attribute> attributes;
    std::vector<SourceNode> children;
    int line = 0;  // of a top-level node's name, else of the node's mapping
};

struct SourceSkin {
    std::vector<std::string> pictures;
    std::vector<std::string> fonts;
    std::vector<std::string> strings;
    std::vector<SourceNode> nodes;  // top-level, any order
    int pictures_line = 0;
};

// Parses the source text; SourceError names the line of the first fault.
SourceSkin parse_source(const std::string& text);
// The source text of a skin: tables in file order, nodes by name, attributes by kind and name.
std::string format_source(const SourceSkin& skin);
