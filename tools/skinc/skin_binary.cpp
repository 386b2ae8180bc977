/*
 * Converts a source skin to the bytes of a binary skin file, and a parsed binary file back to a
 * source skin. For writing, complete_tables must run first, because the writer only looks texts up
 * and throws on one the tables lack. The writer then grows a single buffer: header, names, tables,
 * then an entry and a record tree per top-level node, with offsets filled in once their targets
 * have a place. Reading walks the parsed file's nodes and copies them out, charging one shared
 * item budget so that reused child records cannot expand without end.
 */
#include "skin_binary.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "foundation/little_endian.h"
#include "framework/skin/skin_file.h"
#include "platform/utf8.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Names are ordered and compared by UTF-16 code units, which differs from UTF-8 byte order:
// U+10000 starts with unit 0xD800 and sorts before U+E000, though its UTF-8 bytes sort after.
std::u16string wide(const std::string& text) { return from_utf8(text); }

// A table's texts with the index of each one's first entry.
class TableIndex {
public:
    // emplace keeps an existing key, so a text listed twice keeps its lowest index: in a table of
    // a, b, a the text a is found at 0.
    explicit TableIndex(const std::vector<std::string>& table) {
        for (std::size_t i = 0; i < table.size(); ++i)
            index_.emplace(table[i], i);
    }
    // The index of the text, or -1.
    std::ptrdiff_t find(const std::string& text) const {
        const auto it = index_.find(text);
        return it == index_.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
    }
    // Appends the text to the indexed table unless the table holds it.
    void add_once(std::vector<std::string>& table, const std::string& text) {
        // The size taken before push_back is the new entry's index, which holds only while this
        // index and its table grow together.
        if (index_.emplace(text, table.size()).second)
            table.push_back(text);
    }

private:
    std::unordered_map<std::string, std::size_t> index_;
};

struct TableIndexes {
    explicit TableIndexes(const SourceSkin& skin) : pictures(skin.pictures), fonts(skin.fonts), strings(skin.strings) {}
    TableIndex pictures;
    TableIndex fonts;
    TableIndex strings;
};

// Top-level nodes in the order of their UTF-16 names, as the file sorts them.
std::vector<const SourceNode*> sorted_nodes(const SourceSkin& skin) {
    std::vector<const SourceNode*> out;
    for (const SourceNode& n : skin.nodes)
        out.push_back(&n);
    // A stable sort keeps nodes of equal name in source order, so the duplicate check in
    // Writer::write names the line of the later one.
    std::stable_sort(out.begin(), out.end(),
                     [](const SourceNode* a, const SourceNode* b) { return wide(a->name) < wide(b->name); });
    return out;
}

// A node's attributes of one kind, sorted by UTF-16 name.
std::vector<const Attribute*> attributes_of(const SourceNode& node, Kind kind) {
    std::vector<const Attribute*> out;
    for (const Attribute& a : node.attributes)
        if (a.kind == kind)
            out.push_back(&a);
    std::stable_sort(out.begin(), out.end(),
                     [](const Attribute* a, const Attribute* b) { return wide(a->name) < wide(b->name); });
    return out;
}

// Visits attributes by kind, then by name, then the children, which is the order
// Writer::write_node emits them; changing one side alone would leave the table order out of step
// with the nodes.
void collect(SourceSkin& skin, TableIndexes& indexes, const SourceNode& node) {
    for (int k = 0; k < KIND_COUNT; ++k)
        for (const Attribute* a : attributes_of(node, static_cast<Kind>(k))) {
            if (a->kind == Kind::Picture)
                indexes.pictures.add_once(skin.pictures, a->text);
            else if (a->kind == Kind::Font)
                indexes.fonts.add_once(skin.fonts, a->text);
            else if (a->kind == Kind::String)
                indexes.strings.add_once(skin.strings, a->text);
        }
    for (const SourceNode& child : node.children)
        collect(skin, indexes, child);
}

// Keeps only the low 16 bits, so offsets, counts and indexes are checked against their limits
// before they get here; the bytes must already be part of the buffer.
void put16(Bytes& out, std::size_t at, std::uint32_t v) { write_le16(&out[at], static_cast<std::uint16_t>(v)); }

void put32(Bytes& out, std::size_t at, std::uint32_t v) { write_le32(&out[at], v); }

// Returns the offset of the new space, not a pointer, since a later resize may move the buffer.
std::size_t append_zeros(Bytes& out, std::size_t count) {
    const std::size_t at = out.size();
    out.resize(at + count, 0);
    return at;
}

std::size_t append_text(Bytes& out, const std::u16string& text) {
    const std::size_t at = append_zeros(out, 2 * text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i)
        put16(out, at + 2 * i, text[i]);
    return at;
}

// A size of 10 gets 2 zero bytes; the outer modulo turns the 4 of an already aligned size into 0.
void align4(Bytes& out) { append_zeros(out, (4 - out.size() % 4) % 4); }

// Builds one file from one skin. It keeps a reference to the skin, which must outlive it, and out_
// is never reset, so write() is good for one call.
class Writer {
public:
    explicit Writer(const SourceSkin& skin) : skin_(skin), indexes_(skin) {}

    Bytes write() {
        append_zeros(out_, skin_format::HEADER_SIZE);
        for (std::size_t i = 0; i < skin_format::MAGIC.size(); ++i)
            put16(out_, 2 * i, skin_format::MAGIC[i]);
        write_names();
        write_tables();
        align4(out_);
        const auto nodes = sorted_nodes(skin_);
        for (std::size_t i = 1; i < nodes.size(); ++i)
            if (wide(nodes[i - 1]->name) == wide(nodes[i]->name))
                throw SourceError(nodes[i]->line, "node \"" + nodes[i]->name + "\" is given twice");
        std::vector<std::uint32_t> entries;
        for (const SourceNode* n : nodes) {
            // An entry holds its left and right subtree offsets and its name's offset. Both links
            // start as none and are set by link(); the record needs no offset, as write_node
            // places it straight after the entry.
            const std::size_t entry = append_zeros(out_, skin_format::ENTRY_SIZE);
            put32(out_, entry, static_cast<std::uint32_t>(skin_format::NONE));
            put32(out_, entry + 4, static_cast<std::uint32_t>(skin_format::NONE));
            put32(out_, entry + 8, node_names_.at(wide(n->name)));
            write_node(*n);
            entries.push_back(static_cast<std::uint32_t>(entry));
        }
        const std::int32_t root = link(entries, 0, entries.size());
        put32(out_, skin_format::ROOT_WORD, static_cast<std::uint32_t>(root));
        return out_;
    }

private:
    // Attribute names first (their offsets must fit 16 bits), then the top-level node names.
    void write_names() {
        std::vector<std::u16string> names;
        gather_names(names);
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        for (const std::u16string& n : names) {
            const std::size_t at = append_text(out_, n);
            // Only the start of a name has to fit 16 bits, so the last name may run on past 64
            // KiB.
            if (at > 0xFFFF)
                throw SourceError(0, "attribute names take more than the 64 KiB the format can address");
            attr_names_[n] = static_cast<std::uint32_t>(at);
        }
        for (const SourceNode* n : sorted_nodes(skin_))
            node_names_[wide(n->name)] = static_cast<std::uint32_t>(append_text(out_, wide(n->name)));
    }

    void gather_names(std::vector<std::u16string>& names) const {
        std::vector<const SourceNode*> todo;
        for (const SourceNode& n : skin_.nodes)
            todo.push_back(&n);
        while (!todo.empty()) {
            const SourceNode* n = todo.back();
            todo.pop_back();
            for (const Attribute& a : n->attributes)
                names.push_back(wide(a.name));
            for (const SourceNode& c : n->children)
                todo.push_back(&c);
        }
    }

    void write_tables() {
        // The three tables run on as one area of terminated texts. Only its start and the three
        // counts are stored, so this order must match the one in which a reader counts through it.
        const std::vector<std::string>* tables[] = {&skin_.pictures, &skin_.fonts, &skin_.strings};
        put32(out_, skin_format::PICTURE_COUNT_WORD, static_cast<std::uint32_t>(skin_.pictures.size()));
        put32(out_, skin_format::FONT_COUNT_WORD, static_cast<std::uint32_t>(skin_.fonts.size()));
        put32(out_, skin_format::STRING_COUNT_WORD, static_cast<std::uint32_t>(skin_.strings.size()));
        put32(out_, skin_format::STRING_AREA_WORD, static_cast<std::uint32_t>(out_.size()));
        for (const auto* table : tables)
            for (const std::string& text : *table)
                append_text(out_, wide(text));
    }

    // The limit is exclusive: pictures pass 256 because their index is stored in one byte, so
    // index 255 fits and 256 throws.
    static std::uint32_t index_in(const TableIndex& table, const Attribute& a, std::size_t limit, const char* what) {
        const std::ptrdiff_t i = table.find(a.text);
        if (i < 0)
            throw SourceError(a.line, std::string(what) + " \"" + a.text + "\" is not in the " + what + " table");
        if (static_cast<std::size_t>(i) >= limit)
            throw SourceError(a.line, std::string(what) + " \"" + a.text + "\" has index " + std::to_string(i) +
                                          ", beyond what the format can refer to");
        return static_cast<std::uint32_t>(i);
    }

    // Fills a record that write_node has already zeroed, so bytes a kind does not set stay 0. The
    // name's offset comes first in each kind; what follows depends on the kind.
    void write_attribute(std::size_t at, const Attribute& a) {
        put16(out_, at, attr_names_.at(wide(a.name)));
        switch (a.kind) {
        case Kind::Integer: put32(out_, at + 4, static_cast<std::uint32_t>(a.number)); break;
        case Kind::Font: put32(out_, at + 4, index_in(indexes_.fonts, a, 0x7FFFFFFF, "font")); break;
        case Kind::Point:
            put16(out_, at + 4, static_cast<std::uint16_t>(a.px));
            put16(out_, at + 6, static_cast<std::uint16_t>(a.py));
            break;
        case Kind::String: put16(out_, at + 2, index_in(indexes_.strings, a, 0x10000, "string")); break;
        case Kind::Picture:
            if (a.whole_picture)
                throw SourceError(a.line, "picture \"" + a.text + "\" needs its x and y stops");
            // Stops alternate x and y: the pairs sit at bytes 2, 6, 10 and 14, which leaves byte
            // 18 for the picture index and 19 for the flag.
            for (int i = 0; i < 4; ++i) {
                put16(out_, at + 2 + 4 * i, a.xs[i]);
                put16(out_, at + 4 + 4 * i, a.ys[i]);
            }
            out_[at + 18] = static_cast<std::uint8_t>(index_in(indexes_.pictures, a, 256, "picture"));
            out_[at + 19] = a.flag;
            break;
        case Kind::Color:
            for (int i = 0; i < 4; ++i)
                out_[at + 4 + i] = a.rgba[i];
            break;
        }
    }

    // The record at the end of the file, then its children's subtrees in order.
    std::uint32_t write_node(const SourceNode& node) {
        if (node.children.size() > 0xFFFF)
            throw SourceError(node.line, "a node holds more than 65535 children");
        std::vector<std::vector<const Attribute*>> kinds;
        // The whole length is known before anything is appended, because the offsets inside a
        // record are 16 bits wide and would wrap beyond 0xFFFF.
        std::size_t length = skin_format::NODE_FIXED_SIZE + 4 * node.children.size();
        for (int k = 0; k < KIND_COUNT; ++k) {
            kinds.push_back(attributes_of(node, static_cast<Kind>(k)));
            length += kinds.back().size() * attr_record_size(static_cast<AttrKind>(k));
        }
        if (length > 0xFFFF)
            throw SourceError(node.line, "a node's attributes take more than the 64 KiB a record can span");
        const std::size_t record = append_zeros(out_, length);
        std::size_t at = record + skin_format::NODE_FIXED_SIZE + 4 * node.children.size();
        for (int k = 0; k < KIND_COUNT; ++k) {
            // Each kind's start is stored relative to the record. A kind without attributes gets
            // the same offset as the next, and the end stored at byte 12 closes the last span.
            put16(out_, record + 2 * k, static_cast<std::uint32_t>(at - record));
            for (const Attribute* a : kinds[k]) {
                write_attribute(at, *a);
                at += attr_record_size(static_cast<AttrKind>(k));
            }
        }
        put16(out_, record + 12, static_cast<std::uint32_t>(at - record));
        put16(out_, record + 14, static_cast<std::uint32_t>(node.children.size()));
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            const std::uint32_t child = write_node(node.children[i]);
            put32(out_, record + skin_format::NODE_FIXED_SIZE + 4 * i, child);
        }
        return static_cast<std::uint32_t>(record);
    }

    // A balanced tree over the sorted entries; the root's offset, or none.
    std::int32_t link(const std::vector<std::uint32_t>& entries, std::size_t lo, std::size_t hi) {
        if (lo >= hi)
            return skin_format::NONE;
        // With five entries the root is index 2, its left child 1 (over 0) and its right child 4
        // (over 3); sorted input makes this a search tree by name.
        const std::size_t mid = (lo + hi) / 2;
        put32(out_, entries[mid], static_cast<std::uint32_t>(link(entries, lo, mid)));
        put32(out_, entries[mid] + 4, static_cast<std::uint32_t>(link(entries, mid + 1, hi)));
        return static_cast<std::int32_t>(entries[mid]);
    }

    const SourceSkin& skin_;
    const TableIndexes indexes_;
    Bytes out_;
    std::map<std::u16string, std::uint32_t> attr_names_;
    std::map<std::u16string, std::uint32_t> node_names_;
};

// Each visit pays for the node and its attributes before copying them, so a record shared by
// several parents is charged once per parent.
SourceNode read_node(const SkinFile& file, SkinNode node, std::size_t& budget) {
    std::size_t items = 1;
    for (std::size_t k = 0; k < ATTR_KIND_COUNT; ++k)
        items += file.attribute_count(node, static_cast<AttrKind>(k));
    spend_items(budget, items, 0);
    SourceNode out;
    for (std::size_t k = 0; k < ATTR_KIND_COUNT; ++k) {
        const auto kind = static_cast<AttrKind>(k);
        for (std::size_t i = 0; i < file.attribute_count(node, kind); ++i) {
            const std::uint32_t r = file.attribute_record(node, kind, i);
            Attribute a;
            a.kind = static_cast<Kind>(k);
            a.name = to_utf8(std::u16string(file.attribute_name(r)));
            switch (kind) {
            case AttrKind::Integer: a.number = file.int_value(r); break;
            case AttrKind::Font:
                a.text = to_utf8(std::u16string(file.font_desc(static_cast<std::size_t>(file.font_index(r)))));
                break;
            case AttrKind::Point:
                a.px = file.point_x(r);
                a.py = file.point_y(r);
                break;
            case AttrKind::String: a.text = to_utf8(std::u16string(file.table_string(file.string_index(r)))); break;
            case AttrKind::Picture: {
                const PictureRecord p = file.picture(r);
                a.text = to_utf8(std::u16string(file.picture_name(p.index)));
                for (int j = 0; j < 4; ++j) {
                    a.xs[j] = p.points[2 * j];
                    a.ys[j] = p.points[2 * j + 1];
                }
                a.flag = p.flag;
                break;
            }
            case AttrKind::Color: {
                const ColorRecord c = file.color(r);
                a.rgba = {c.red, c.green, c.blue, c.reserved};
                break;
            }
            }
            out.attributes.push_back(std::move(a));
        }
    }
    for (std::size_t i = 0; i < file.child_count(node); ++i)
        out.children.push_back(read_node(file, file.child(node, i), budget));
    return out;
}

}  // namespace

void complete_tables(SourceSkin& skin) {
    TableIndexes indexes(skin);
    for (const SourceNode* n : sorted_nodes(skin))
        collect(skin, indexes, *n);
}

std::vector<std::uint8_t> write_binary(const SourceSkin& skin) { return Writer(skin).write(); }

SourceSkin read_binary(const SkinFile& file) {
    SourceSkin skin;
    // The tables are copied whole, unused and repeated entries included, so they keep their order
    // when the skin is written again.
    for (std::size_t i = 0; i < file.picture_count(); ++i)
        skin.pictures.push_back(to_utf8(std::u16string(file.picture_name(i))));
    for (std::size_t i = 0; i < file.font_count(); ++i)
        skin.fonts.push_back(to_utf8(std::u16string(file.font_desc(i))));
    for (std::size_t i = 0; i < file.string_count(); ++i)
        skin.strings.push_back(to_utf8(std::u16string(file.table_string(i))));
    // One budget spans all the top-level nodes; a fresh one per node would let the total grow with
    // their number.
    std::size_t budget = MAX_ITEMS;
    for (const SkinFile::Named& n : file.named_nodes()) {
        SourceNode node = read_node(file, n.node, budget);
        // The name is stored with the entry and not in the record, so read_node cannot supply it
        // and child nodes stay unnamed.
        node.name = to_utf8(std::u16string(n.name));
        skin.nodes.push_back(std::move(node));
    }
    return skin;
}
