/*
 * Checks a binary skin file once, in the constructor, and afterwards answers lookups by following
 * offsets inside its bytes. The checks run in a fixed order, each relying on the one before: the
 * string tables, the tree of named nodes, the node records with their attributes, then the graph
 * of children. Because of them the lookups need no protection of their own against loops or
 * unsorted names. The first failure stores a message, empties the tables and leaves ok_ false, and
 * the searches by name then find nothing.
 */
#include "framework/skin/skin_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "foundation/little_endian.h"

namespace {

using namespace skin_format;

// Attribute and node names are short identifiers; longer ones mark a corrupt file (and keep the
// checks of sorted ranges cheap).
constexpr std::size_t MAX_NAME_LENGTH = 256;

// Leading zeros are dropped, so 420 gives "0x1a4"; the test for shift 0 keeps the last digit, so
// that zero gives "0x0".
std::string hex(std::uint32_t value) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string out = "0x";
    bool started = false;
    for (int shift = 28; shift >= 0; shift -= 4) {
        const unsigned d = (value >> shift) & 0xF;
        if (d != 0 || started || shift == 0) {
            out += DIGITS[d];
            started = true;
        }
    }
    return out;
}

}  // namespace

// Every record starts with a two-byte name offset, and these sizes include it. check_range,
// attribute_count and attribute_record all step by them.
std::uint32_t attr_record_size(AttrKind kind) {
    return kind == AttrKind::String ? 4 : kind == AttrKind::Picture ? 20 : 8;
}

const char* attr_kind_name(AttrKind kind) {
    // Indexed by the enum's value, so the order must follow AttrKind.
    static const char* const KIND_NAMES[] = {"int", "font", "point", "string", "picture", "color"};
    return KIND_NAMES[static_cast<std::size_t>(kind)];
}

SkinFile::SkinFile(const ByteBuffer& data) : data_(data), units_(static_cast<std::size_t>(data.size()) / 2) {
    // The copy lets text be handed out as views without aligning bytes each time. It keeps the
    // file's little-endian order, so it agrees with u16() only on a little-endian machine. An odd
    // last byte is left out.
    if (!units_.empty())
        std::memcpy(units_.data(), data_.bytes(), units_.size() * 2);
    ok_ = check();
    // A check can fail with some tables already filled; clearing them keeps a refused file from
    // showing half of its contents.
    if (!ok_) {
        pictures_.clear();
        fonts_.clear();
        strings_.clear();
        node_records_.clear();
    }
}

std::uint16_t SkinFile::u16(std::uint32_t offset) const {
    // The sum is made in 64 bits: in 32 bits an offset of 0xffffffff plus 2 would wrap to 1 and
    // pass. A read outside the file gives 0.
    if (std::uint64_t{offset} + 2 > size())
        return 0;
    return read_le16(data_.bytes() + offset);
}

std::int32_t SkinFile::i32(std::uint32_t offset) const {
    if (std::uint64_t{offset} + 4 > size())
        return 0;
    return read_le32_signed(data_.bytes() + offset);
}

std::optional<std::u16string_view> SkinFile::string_in_file(std::uint32_t offset, std::size_t max_units) const {
    if (offset % 2 != 0)
        return std::nullopt;
    // Looks at up to max_units characters and one more unit for the terminator. With a limit of
    // 256 and offset 100, units 50 to 306 are searched, so a name of exactly 256 characters
    // passes. Taking the smaller of limit and file length first keeps the sum from overflowing
    // when the limit is huge. An offset past the end leaves the loop nothing to do and gives
    // nullopt.
    const std::size_t end = std::min(units_.size(), offset / 2 + std::min(max_units, units_.size()) + 1);
    for (std::size_t i = offset / 2; i < end; ++i)
        if (units_[i] == 0)
            return std::u16string_view(units_.data() + offset / 2, i - offset / 2);
    return std::nullopt;
}

// Unlike string_in_file this reports no error: an odd offset is rounded down, and one past the end
// gives an empty view. It is meant for offsets that the checks have already accepted.
std::u16string_view SkinFile::text_at(std::uint32_t offset) const {
    const std::size_t first = offset / 2;
    std::size_t end = first;
    while (end < units_.size() && units_[end] != 0)
        ++end;
    return first < end ? std::u16string_view(units_.data() + first, end - first) : std::u16string_view();
}

// Returns false so that a check can store its reason and leave in one statement.
bool SkinFile::fail(std::string why) {
    error_ = std::move(why);
    return false;
}

bool SkinFile::check() {
    if (size() < HEADER_SIZE)
        return fail("file of " + std::to_string(size()) + " bytes is shorter than the 92-byte header");
    if (size() > MAX_FILE_SIZE)
        return fail("file of " + std::to_string(size()) + " bytes is too large for a skin");
    for (std::uint32_t i = 0; i < MAGIC.size(); ++i)
        if (u16(2 * i) != MAGIC[i])
            return fail("not a skin file (wrong magic)");
    // The order matters. check_nodes walks the named tree without a loop guard, so
    // check_named_tree must have passed; attribute indexes are compared with the tables that
    // check_tables fills; check_graph goes through the records that check_nodes collects.
    return check_tables() && check_named_tree() && check_nodes() && check_graph();
}

bool SkinFile::check_tables() {
    const std::int32_t counts[3] = {i32(PICTURE_COUNT_WORD), i32(FONT_COUNT_WORD), i32(STRING_COUNT_WORD)};
    const char* what[3] = {"picture", "font", "string"};
    const std::int32_t limits[3] = {MAX_PICTURES, MAX_FONTS, INT32_MAX};
    std::uint64_t total = 0;
    for (int i = 0; i < 3; ++i) {
        if (counts[i] < 0)
            return fail(std::string("negative ") + what[i] + " count " + std::to_string(counts[i]));
        if (counts[i] > limits[i])
            return fail(std::to_string(counts[i]) + " " + what[i] + "s are more than a skin may hold (" +
                        std::to_string(limits[i]) + ")");
        total += static_cast<std::uint64_t>(counts[i]);
    }
    // With no strings at all, the string area offset is never used and may hold anything.
    if (total == 0)
        return true;
    const std::int32_t area = i32(STRING_AREA_WORD);
    if (area < 0 || static_cast<std::uint32_t>(area) >= size())
        return fail("string area offset " + std::to_string(area) + " lies outside the file");
    if (area % 2 != 0)
        return fail("string area offset " + std::to_string(area) + " is odd");
    // Even an empty string takes two bytes for its terminator, so 100 strings need at least 200
    // bytes. Testing this before the reserve below keeps a false count from claiming a large
    // amount of memory.
    if (total > (size() - static_cast<std::uint32_t>(area)) / 2)
        return fail("string area cannot hold " + std::to_string(total) + " strings");
    std::vector<std::uint32_t>* tables[3] = {&pictures_, &fonts_, &strings_};
    // The three tables lie back to back in one area and only its start is stored, so each string's
    // place follows from the length of the one before.
    std::uint32_t pos = static_cast<std::uint32_t>(area);
    for (int t = 0; t < 3; ++t) {
        tables[t]->reserve(static_cast<std::size_t>(counts[t]));
        for (std::int32_t i = 0; i < counts[t]; ++i) {
            const auto text = string_in_file(pos, units_.size());
            if (!text)
                return fail(std::string(what[t]) + " string " + std::to_string(i) + " at " + hex(pos) +
                            " runs past the end of the file");
            tables[t]->push_back(pos);
            // "abc" at 0x200 takes three units and a terminator, 8 bytes, so the next string
            // starts at 0x208. An even start therefore stays even.
            pos += static_cast<std::uint32_t>(2 * text->size() + 2);
        }
    }
    return true;
}

bool SkinFile::check_named_tree() {
    const std::int32_t root = i32(ROOT_WORD);
    if (root == NONE)
        return true;
    struct Pending {
        std::int32_t entry;
        std::u16string_view low;   // names here must sort after this (when has_low)
        std::u16string_view high;  // and before this (when has_high)
        bool has_low;
        bool has_high;
    };
    // Each entry carries the bounds set by all its ancestors, as comparing with the parent alone
    // is not enough. Take root "m", its left child "c" and that one's right child "p": "p" sorts
    // after "c", but the bound "m" handed down from the root refuses it. A search for "p" would go
    // right at "m" and never reach it.
    std::vector<Pending> stack{{root, {}, {}, false, false}};
    std::unordered_set<std::uint32_t> seen;
    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        // A named node's record follows its entry directly, so both have to fit in the file.
        if (p.entry < 0 || std::uint64_t{static_cast<std::uint32_t>(p.entry)} + ENTRY_SIZE + NODE_FIXED_SIZE > size())
            return fail("top-level entry offset " + std::to_string(p.entry) + " lies outside the file");
        const auto entry = static_cast<std::uint32_t>(p.entry);
        // Refusing a second visit rules out loops and shared entries, which is what makes
        // walk_named and find_named_node certain to end.
        if (!seen.insert(entry).second)
            return fail("top-level tree entry at " + hex(entry) + " is reached twice");
        const std::int32_t name_offset = i32(entry + 8);
        const auto name =
            name_offset < 0 ? std::nullopt : string_in_file(static_cast<std::uint32_t>(name_offset), MAX_NAME_LENGTH);
        if (!name || name->size() > MAX_NAME_LENGTH)
            return fail("top-level entry at " + hex(entry) + " has a bad name offset " + std::to_string(name_offset));
        // Both comparisons are strict, so a name equal to that of an ancestor is refused too.
        if ((p.has_low && !(p.low < *name)) || (p.has_high && !(*name < p.high)))
            return fail("top-level tree is not in name order at entry " + hex(entry));
        for (const int side : {0, 1}) {
            // An entry holds the offset of its left side, then of its right side, then of its
            // name, four bytes each.
            const std::int32_t next = i32(entry + 4 * static_cast<std::uint32_t>(side));
            if (next == NONE)
                continue;
            if (side == 0)
                stack.push_back({next, p.low, *name, p.has_low, true});
            else
                stack.push_back({next, *name, p.high, true, p.has_high});
        }
    }
    return true;
}

std::vector<SkinFile::Named> SkinFile::named_nodes() const { return ok_ ? walk_named() : std::vector<Named>(); }

// Walks left side, entry, right side with a stack of its own, so the nodes come out in name order.
// check_nodes calls it directly because named_nodes would return nothing: ok_ is set only after
// all checks are done.
std::vector<SkinFile::Named> SkinFile::walk_named() const {
    std::vector<Named> out;
    std::vector<std::int32_t> stack;
    std::int32_t at = i32(ROOT_WORD);
    while (at != NONE || !stack.empty()) {
        while (at != NONE) {
            stack.push_back(at);
            at = i32(static_cast<std::uint32_t>(at));
        }
        const auto entry = static_cast<std::uint32_t>(stack.back());
        stack.pop_back();
        out.push_back({text_at(static_cast<std::uint32_t>(i32(entry + 8))), SkinNode{entry + ENTRY_SIZE}});
        at = i32(entry + 4);
    }
    return out;
}

std::optional<SkinNode> SkinFile::find_named_node(std::u16string_view name) const {
    if (!ok_)
        return std::nullopt;
    std::int32_t at = i32(ROOT_WORD);
    while (at != NONE) {
        const auto entry = static_cast<std::uint32_t>(at);
        const std::u16string_view here = text_at(static_cast<std::uint32_t>(i32(entry + 8)));
        if (name == here)
            return SkinNode{entry + ENTRY_SIZE};
        // Must compare in the same way as check_named_tree, or names that are present would be
        // missed.
        at = name < here ? i32(entry) : i32(entry + 4);
    }
    return std::nullopt;
}

bool SkinFile::check_nodes() {
    // Every record reachable from the top-level tree, each checked once.
    std::vector<std::uint32_t> todo;
    std::unordered_set<std::uint32_t> seen;
    // A record can be reached from several parents; `seen` lets it into the list once, so the work
    // grows with the number of records and not with the number of paths.
    for (const Named& n : walk_named())
        if (seen.insert(n.node.offset).second)
            todo.push_back(n.node.offset);
    while (!todo.empty()) {
        const std::uint32_t node = todo.back();
        todo.pop_back();
        // Has to come before the children are read, since it proves that their offsets lie inside
        // the file.
        if (!check_node(node))
            return false;
        node_records_.push_back(node);
        for (std::size_t i = 0; i < child_count(SkinNode{node}); ++i) {
            const std::uint32_t c = child(SkinNode{node}, i).offset;
            if (seen.insert(c).second)
                todo.push_back(c);
        }
    }
    return true;
}

bool SkinFile::check_node(std::uint32_t offset) {
    if (std::uint64_t{offset} + NODE_FIXED_SIZE > size())
        return fail("node record at " + hex(offset) + " lies outside the file");
    const SkinNode node{offset};
    // Seven bounds delimit the six kinds: kind k runs from bound k to bound k + 1, counted from
    // the start of the record. Once they are known to ascend, testing the last one against the
    // file size covers them all, and the subtraction in check_range cannot go below zero.
    for (std::size_t i = 0; i + 1 < 7; ++i)
        if (range_bound(node, i) > range_bound(node, i + 1))
            return fail("node record at " + hex(offset) + " has attribute ranges out of order");
    if (std::uint64_t{offset} + range_bound(node, 6) > size())
        return fail("attributes of the node at " + hex(offset) + " run past the end of the file");
    const std::uint32_t n = u16(offset + 14);
    if (std::uint64_t{offset} + NODE_FIXED_SIZE + 4ull * n > size())
        return fail("child offsets of the node at " + hex(offset) + " run past the end of the file");
    for (std::size_t k = 0; k < ATTR_KIND_COUNT; ++k)
        if (!check_range(offset, static_cast<AttrKind>(k)))
            return false;
    return true;
}

bool SkinFile::check_range(std::uint32_t node, AttrKind kind) {
    const auto k = static_cast<std::size_t>(kind);
    const std::uint32_t length = range_bound(SkinNode{node}, k + 1) - range_bound(SkinNode{node}, k);
    const std::string where = std::string(attr_kind_name(kind)) + " attributes of the node at " + hex(node);
    if (length % attr_record_size(kind) != 0)
        return fail(where + " do not fill whole records");
    // Added up over all nodes, because many records may point at the same bytes and a small file
    // could otherwise ask for an enormous number of checks. The limit is tested before the loop
    // that does the work.
    attribute_records_ += attribute_count(SkinNode{node}, kind);
    if (attribute_records_ > MAX_ATTRIBUTE_RECORDS)
        return fail("node records share attribute ranges beyond " + std::to_string(MAX_ATTRIBUTE_RECORDS) +
                    " attribute records in all (at the node at " + hex(node) + ")");
    std::u16string_view previous;
    for (std::size_t i = 0; i < attribute_count(SkinNode{node}, kind); ++i) {
        const std::uint32_t record = attribute_record(SkinNode{node}, kind, i);
        // The name offset has 16 bits, so attribute names must start within the first 65536 bytes
        // of the file.
        const auto name = string_in_file(u16(record), MAX_NAME_LENGTH);
        if (!name || name->size() > MAX_NAME_LENGTH)
            return fail(where + ": record " + std::to_string(i) + " has a bad name offset " + hex(u16(record)));
        // find_attribute searches by halving and needs this order. Equal names are allowed; which
        // of them a search returns depends on their positions.
        if (i > 0 && *name < previous)
            return fail(where + " are not sorted by name");
        previous = *name;
        if (kind == AttrKind::Font &&
            (font_index(record) < 0 || static_cast<std::size_t>(font_index(record)) >= fonts_.size()))
            return fail(where + ": font index " + std::to_string(font_index(record)) + " is outside the font table");
        if (kind == AttrKind::String && string_index(record) >= strings_.size())
            return fail(where + ": string index " + std::to_string(string_index(record)) +
                        " is outside the string table");
        if (kind == AttrKind::Picture && picture(record).index >= pictures_.size())
            return fail(where + ": picture index " + std::to_string(picture(record).index) +
                        " is outside the picture table");
    }
    return true;
}

bool SkinFile::check_graph() {
    // Depth-first over the node records: a record met again on its own path is a cycle; every
    // record gets its depth and the number of elements its tree would build.
    struct Info {
        std::uint8_t state = 0;  // 0 new, 1 on the path, 2 done
        std::uint32_t depth = 0;
        std::uint64_t count = 0;
    };
    std::unordered_map<std::uint32_t, Info> info;
    info.reserve(node_records_.size());
    struct Frame {
        std::uint32_t node;
        std::size_t next_child;
    };
    // Sharing a child between parents is allowed, only loops are refused. The path is kept in a
    // vector and not on the call stack, so a very deep file cannot exhaust the stack before the
    // depth is tested.
    for (const std::uint32_t start : node_records_) {
        if (info[start].state == 2)
            continue;
        std::vector<Frame> path{{start, 0}};
        info[start].state = 1;
        while (!path.empty()) {
            Frame& f = path.back();
            const SkinNode node{f.node};
            if (f.next_child < child_count(node)) {
                const std::uint32_t c = child(node, f.next_child++).offset;
                Info& ci = info[c];
                if (ci.state == 1)
                    return fail("node at " + hex(c) + " contains itself");
                if (ci.state == 0) {
                    ci.state = 1;
                    // This may move the vector's storage and leave f dangling, so next_child is
                    // advanced beforehand and f is not used again in this round.
                    path.push_back({c, 0});
                }
                continue;
            }
            Info& fi = info[f.node];
            // All children are finished at this point. A shared child counts once for each
            // reference, as it would be built each time: if A refers to B twice and B to C twice,
            // C counts 1, B 3 and A 7, though there are only three records.
            fi.count = 1;
            fi.depth = 1;
            for (std::size_t i = 0; i < child_count(node); ++i) {
                const Info& ci = info[child(node, i).offset];
                // Capping at one above the limit keeps the sum from overflowing through repeated
                // doubling and still shows that the tree is too large.
                fi.count = std::min<std::uint64_t>(fi.count + ci.count, MAX_TREE_NODES + 1);
                fi.depth = std::max(fi.depth, ci.depth + 1);
            }
            fi.state = 2;
            if (fi.depth > MAX_DEPTH)
                return fail("node tree at " + hex(f.node) + " is deeper than " + std::to_string(MAX_DEPTH));
            if (fi.count > MAX_TREE_NODES)
                return fail("node tree at " + hex(f.node) + " would build more than " + std::to_string(MAX_TREE_NODES) +
                            " elements");
            path.pop_back();
        }
    }
    return true;
}

std::size_t SkinFile::child_count(SkinNode node) const { return u16(node.offset + 14); }

SkinNode SkinFile::child(SkinNode node, std::size_t i) const {
    // The index is not tested, so i must be below child_count. A negative offset in the file turns
    // into a very large one, which check_node refuses as outside the file.
    return SkinNode{static_cast<std::uint32_t>(i32(node.offset + NODE_FIXED_SIZE + 4 * static_cast<std::uint32_t>(i)))};
}

std::size_t SkinFile::attribute_count(SkinNode node, AttrKind kind) const {
    const auto k = static_cast<std::size_t>(kind);
    const std::uint32_t start = range_bound(node, k);
    const std::uint32_t end = range_bound(node, k + 1);
    return end > start ? (end - start) / attr_record_size(kind) : 0;
}

std::uint32_t SkinFile::attribute_record(SkinNode node, AttrKind kind, std::size_t i) const {
    // For a node at 0x100 whose integer range starts at 0x20, record 2 lies at 0x100 + 0x20 + 2 *
    // 8 = 0x130.
    return node.offset + range_bound(node, static_cast<std::size_t>(kind)) +
           static_cast<std::uint32_t>(i) * attr_record_size(kind);
}

std::u16string_view SkinFile::attribute_name(std::uint32_t record) const { return text_at(u16(record)); }

std::optional<std::uint32_t> SkinFile::find_attribute(SkinNode node, AttrKind kind, std::u16string_view name) const {
    if (!ok_)
        return std::nullopt;
    // The record, if present, lies in [lo, hi). Each round drops mid from that range, so the loop
    // ends, and a kind without records skips it. Names are compared by code units, as in
    // check_range, so case matters.
    std::size_t lo = 0;
    std::size_t hi = attribute_count(node, kind);
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const std::uint32_t record = attribute_record(node, kind, mid);
        const std::u16string_view here = attribute_name(record);
        if (name == here)
            return record;
        if (name < here)
            hi = mid;
        else
            lo = mid + 1;
    }
    return std::nullopt;
}

PictureRecord SkinFile::picture(std::uint32_t record) const {
    PictureRecord p;
    for (std::uint32_t i = 0; i < 8; ++i)
        p.points[i] = u16(record + 2 + 2 * i);
    const BYTE* bytes = data_.bytes();
    // u16() guards itself, but these two bytes are read directly and need their own test. They
    // follow the name offset at 0 and the eight coordinates at 2 to 17. The index is a single
    // byte, so 255 is the highest picture a record can name.
    if (std::uint64_t{record} + 20 <= size()) {
        p.index = bytes[record + 18];
        p.flag = bytes[record + 19];
    }
    return p;
}

ColorRecord SkinFile::color(std::uint32_t record) const {
    ColorRecord c;
    // The colour fills the last four bytes of the record; one that does not fit in the file gives
    // a default ColorRecord.
    if (std::uint64_t{record} + 8 <= size()) {
        const BYTE* bytes = data_.bytes() + record;
        c = {bytes[4], bytes[5], bytes[6], bytes[7]};
    }
    return c;
}
