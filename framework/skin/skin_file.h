#pragma once
// The binary skin file: a header, a string area holding the picture names, font descriptions and
// strings, a binary search tree of named top-level nodes, and node records with sorted,
// typed attribute ranges and child offsets. SkinFile checks a whole file before any of it is
// used; every accessor of a checked file stays inside it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/archive.h"

namespace skin_format {

constexpr std::uint32_t HEADER_SIZE = 92;
constexpr std::array<char16_t, 4> MAGIC{0x0421, 0x043A, 0x0438, 0x043D};
constexpr std::uint32_t ROOT_WORD = 72;
constexpr std::uint32_t PICTURE_COUNT_WORD = 76;
constexpr std::uint32_t FONT_COUNT_WORD = 80;
constexpr std::uint32_t STRING_AREA_WORD = 84;
constexpr std::uint32_t STRING_COUNT_WORD = 88;
constexpr std::uint32_t ENTRY_SIZE = 12;       // left, right, name; the node record follows
constexpr std::uint32_t NODE_FIXED_SIZE = 16;  // seven range bounds and the child count
constexpr std::int32_t NONE = -1;

// Files beyond this size are not skins (and are not read).
constexpr std::uint32_t MAX_FILE_SIZE = 4u << 20;
// Every picture and font of the tables is made when the skin loads. A picture attribute names
// its picture by one byte, so no more can be drawn; fonts are bounded alike.
constexpr std::int32_t MAX_PICTURES = 256;
constexpr std::int32_t MAX_FONTS = 256;
// Trees deeper than this, or whose elements would number more than this, are refused.
constexpr std::uint32_t MAX_DEPTH = 256;
constexpr std::uint64_t MAX_TREE_NODES = 1u << 16;
// As many attribute records as a file of max_file_size holds side by side; node records that
// share ranges beyond this in all are refused, which bounds the time a check takes.
constexpr std::uint64_t MAX_ATTRIBUTE_RECORDS = MAX_FILE_SIZE / 4;

}  // namespace skin_format

// The six attribute kinds in file order, with their record sizes 8, 8, 8, 4, 20, 8.
enum class AttrKind : std::uint8_t { Integer, Font, Point, String, Picture, Color };
constexpr std::size_t ATTR_KIND_COUNT = 6;
std::uint32_t attr_record_size(AttrKind kind);
const char* attr_kind_name(AttrKind kind);

// A node record of a checked skin, by its file offset.
struct SkinNode {
    std::uint32_t offset = 0;
    friend constexpr bool operator==(SkinNode a, SkinNode b) = default;
};

// A picture attribute as stored: four corner points in design units, a table index and a flag.
struct PictureRecord {
    std::array<std::uint16_t, 8> points{};  // p0.x, p0.y, ... p3.x, p3.y
    std::uint8_t index = 0;
    std::uint8_t flag = 0;
};

struct ColorRecord {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t reserved = 0;
};

class SkinFile {
public:
    SkinFile() = default;
    // Checks the whole file. A file that fails is held but not usable (ok() false).
    explicit SkinFile(const ByteBuffer& data);

    bool ok() const { return ok_; }
    // Why the file was refused; empty for a usable file.
    const std::string& error() const { return error_; }
    const ByteBuffer& data() const { return data_; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(data_.size()); }

    // The string tables in file order.
    std::size_t picture_count() const { return pictures_.size(); }
    std::size_t font_count() const { return fonts_.size(); }
    std::size_t string_count() const { return strings_.size(); }
    std::u16string_view picture_name(std::size_t i) const { return text_at(pictures_[i]); }
    std::u16string_view font_desc(std::size_t i) const { return text_at(fonts_[i]); }
    std::u16string_view table_string(std::size_t i) const { return text_at(strings_[i]); }

    // The top-level nodes in name order, and the tree search by name.
    struct Named {
        std::u16string_view name;
        SkinNode node;
    };
    std::vector<Named> named_nodes() const;
    std::optional<SkinNode> find_named_node(std::u16string_view name) const;

    std::size_t child_count(SkinNode node) const;
    SkinNode child(SkinNode node, std::size_t i) const;
    // Record count of one attribute range, its i-th record's file offset and name.
    std::size_t attribute_count(SkinNode node, AttrKind kind) const;
    std::uint32_t attribute_record(SkinNode node, AttrKind kind, std::size_t i) const;
    std::u16string_view attribute_name(std::uint32_t record) const;
    // The record of that name and kind, by binary search.
    std::optional<std::uint32_t> find_attribute(SkinNode node, AttrKind kind, std::u16string_view name) const;

    // Record fields (record = an offset from attribute_record or find_attribute).
    std::int32_t int_value(std::uint32_t record) const { return i32(record + 4); }
    std::int32_t font_index(std::uint32_t record) const { return i32(record + 4); }
    std::int16_t point_x(std::uint32_t record) const { return static_cast<std::int16_t>(u16(record + 4)); }
    std::int16_t point_y(std::uint32_t record) const { return static_cast<std::int16_t>(u16(record + 6)); }
    std::uint16_t string_index(std::uint32_t record) const { return u16(record + 2); }
    PictureRecord picture(std::uint32_t record) const;
    ColorRecord color(std::uint32_t record) const;

    // Little-endian reads; 0 outside the file.
    std::uint16_t u16(std::uint32_t offset) const;
    std::int32_t i32(std::uint32_t offset) const;
    // The zero-terminated text at an even offset (checked strings only).
    std::u16string_view text_at(std::uint32_t offset) const;

private:
    // The top-level entries in name order, of a file whose tree is known to be sound.
    std::vector<Named> walk_named() const;
    bool fail(std::string why);
    bool check();
    bool check_tables();
    bool check_named_tree();
    bool check_nodes();
    bool check_node(std::uint32_t offset);
    bool check_range(std::uint32_t node, AttrKind kind);
    bool check_graph();
    // The text at an even offset when it ends inside the file within max_units code units.
    std::optional<std::u16string_view> string_in_file(std::uint32_t offset, std::size_t max_units) const;
    std::uint16_t range_bound(SkinNode node, std::size_t i) const {
        return u16(node.offset + 2 * static_cast<std::uint32_t>(i));
    }

    ByteBuffer data_;
    std::vector<char16_t> units_;  // the file as little-endian code units, for string views
    bool ok_ = false;
    std::string error_;
    std::vector<std::uint32_t> pictures_;
    std::vector<std::uint32_t> fonts_;
    std::vector<std::uint32_t> strings_;
    std::vector<std::uint32_t> node_records_;  // every record reachable, each once
    std::uint64_t attribute_records_ = 0;      // checked so far, over all node records
};
