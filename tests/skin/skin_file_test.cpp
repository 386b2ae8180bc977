/*
 * Checks that the skin file reader either accepts a file whole or refuses it whole with a reason.
 * Files are built as bytes with SkinBytes and handed to the reader through file_of. One group of
 * tests reads valid files, another damages a valid file in one chosen way and looks for part of
 * the error text, and others build files that are small on disk but costly to expand. The last
 * test cuts and flips every byte of a valid file and lets broken_promise walk whatever the reader
 * still offers.
 */
#include "framework/skin/skin_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "tests/skin/skin_bytes.h"

namespace {

SkinFile file_of(const SkinBytes& s) { return SkinFile(ByteBuffer(s.bytes.data(), static_cast<int>(s.bytes.size()))); }

// Keeps the order of the records in the file, so the result also shows how they are sorted.
// Narrowing each character to one byte works because the names used here are ASCII.
std::vector<std::string> attribute_names(const SkinFile& f, SkinNode node, AttrKind kind) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < f.attribute_count(node, kind); ++i) {
        std::string n;
        for (char16_t c : f.attribute_name(f.attribute_record(node, kind, i)))
            n += static_cast<char>(c);
        out.push_back(n);
    }
    return out;
}

// A fresh SkinBytes is just the 92-byte header with zero counts and a root of 0xFFFFFFFF, which
// stands for no tree. That is a valid, empty skin, and looking up a name in it, even an empty one,
// finds nothing.
TEST(SkinFile, HeaderOnlyFileLoadsWithoutNodes) {
    SkinBytes s;
    const SkinFile f = file_of(s);
    ASSERT_TRUE(f.ok()) << f.error();
    EXPECT_EQ(f.size(), 92u);
    EXPECT_FALSE(f.find_named_node(u"FormTest"));
    EXPECT_FALSE(f.find_named_node(u""));
    EXPECT_TRUE(f.named_nodes().empty());
}

TEST(SkinFile, ReadsAFileOfAnotherLayout) {
    const SkinFile f = file_of(foreign_skin());
    ASSERT_TRUE(f.ok()) << f.error();
    ASSERT_EQ(f.named_nodes().size(), 3u);
    EXPECT_EQ(f.named_nodes()[0].name, u"Alpha");
    EXPECT_EQ(f.named_nodes()[2].name, u"Gamma");
    const auto gamma = f.find_named_node(u"Gamma");
    ASSERT_TRUE(gamma);
    // Lookup needs the exact name: neither another case nor a prefix matches.
    EXPECT_FALSE(f.find_named_node(u"gamma"));
    EXPECT_FALSE(f.find_named_node(u"Gam"));
    EXPECT_EQ(f.child_count(*gamma), 2u);
    const auto cache = f.find_attribute(*gamma, AttrKind::Integer, u"cache");
    ASSERT_TRUE(cache);
    EXPECT_EQ(f.int_value(*cache), -5);
    const auto size = f.find_attribute(*gamma, AttrKind::Point, u"design_size");
    ASSERT_TRUE(size);
    EXPECT_EQ(f.point_x(*size), 10);
    EXPECT_EQ(f.point_y(*size), -20);
    // This leaf is also the child of Beta; one record may have several parents.
    const SkinNode leaf = f.child(*gamma, 0);
    EXPECT_EQ(attribute_names(f, leaf, AttrKind::String), (std::vector<std::string>{"id", "text", "type"}));
    const auto text = f.find_attribute(leaf, AttrKind::String, u"text");
    ASSERT_TRUE(text);
    // The record holds index 3, the fourth of the strings root, node, leaf and Hello.
    EXPECT_EQ(f.table_string(f.string_index(*text)), u"Hello");
    // The leaf does have a "text" attribute, but as a string; a search stays within the kind asked
    // for.
    EXPECT_FALSE(f.find_attribute(leaf, AttrKind::Integer, u"text"));
    const auto color = f.find_attribute(leaf, AttrKind::Color, u"color");
    ASSERT_TRUE(color);
    EXPECT_EQ(f.color(*color).reserved, 7);
    EXPECT_EQ(f.picture_name(0), u"art");
    EXPECT_EQ(f.font_desc(0), u"12 1 0 0 Tahoma");
}

// One way to damage the foreign skin. The what text also becomes the test's name, so it must stay
// unique after other characters are turned into underscores.
struct Corruption {
    const char* what;
    std::function<void(SkinBytes&)> apply;
    const char* reason;  // a part of the error text
};

class SkinFileRefuses : public testing::TestWithParam<Corruption> {};

// Each case patches its own new copy, so damage never adds up. Alpha itself is mostly undamaged,
// yet it must not be found: one fault refuses the whole file.
TEST_P(SkinFileRefuses, WithAReason) {
    SkinBytes s = foreign_skin();
    GetParam().apply(s);
    const SkinFile f = file_of(s);
    EXPECT_FALSE(f.ok());
    EXPECT_NE(f.error().find(GetParam().reason), std::string::npos) << f.error();
    EXPECT_FALSE(f.find_named_node(u"Alpha"));
}

// Offsets in the foreign skin, found from its header and tree.
std::uint32_t root_entry(const SkinBytes& s) { return s.get32(72); }
// An entry holds its left link at 0, its right link at 4 and its name offset at 8. The foreign
// tree leans right, so each step follows the link at 4.
std::uint32_t beta_entry(const SkinBytes& s) { return s.get32(root_entry(s) + 4); }
std::uint32_t gamma_entry(const SkinBytes& s) { return s.get32(beta_entry(s) + 4); }
// The node record starts right after the 12 bytes of the entry.
std::uint32_t gamma_record(const SkinBytes& s) { return gamma_entry(s) + 12; }
// Child offsets begin 16 bytes into a record, after seven range bounds and the child count, so
// this reads the first child of Gamma.
std::uint32_t shared_leaf(const SkinBytes& s) { return s.get32(gamma_record(s) + 16); }

// The patches rely on the layout of foreign_skin. Gamma has two children, so its first range
// starts at 16 + 2 * 4 = 24 and its one 8-byte integer record ends at 32. Setting the second bound
// to 0 puts the ranges out of order, and setting it to 24 + 3 = 27 leaves a range of 3 bytes,
// which is no whole record.
INSTANTIATE_TEST_SUITE_P(
    Corrupt, SkinFileRefuses,
    testing::Values(
        Corruption{"short", [](SkinBytes& s) { s.bytes.resize(91); }, "shorter than the 92-byte header"},
        Corruption{"magic", [](SkinBytes& s) { s.put16(0, 0x0422); }, "wrong magic"},
        Corruption{"negative count", [](SkinBytes& s) { s.put32(88, 0xFFFFFFFFu); }, "negative string count"},
        Corruption{"too many strings", [](SkinBytes& s) { s.put32(88, 0x7FFFFFFF); }, "cannot hold"},
        Corruption{"unterminated string",
                   [](SkinBytes& s) {
                       // Starts over with a file that ends in its string area: 92 bytes of header,
                       // 6 of text and 2 of terminator make 100. Cutting it to 98 removes just the
                       // terminator.
                       s = SkinBytes();
                       s.tables({}, {}, {u"abc"});
                       s.bytes.resize(s.bytes.size() - 2);
                   },
                   "runs past the end"},
        Corruption{"string area outside", [](SkinBytes& s) { s.put32(84, 1u << 30); }, "outside the file"},
        Corruption{"odd string area", [](SkinBytes& s) { s.put32(84, s.get32(84) + 1); }, "is odd"},
        Corruption{"root outside", [](SkinBytes& s) { s.put32(72, static_cast<std::uint32_t>(s.bytes.size())); },
                   "outside the file"},
        Corruption{"negative root", [](SkinBytes& s) { s.put32(72, 0xFFFFFFFEu); }, "outside the file"},
        Corruption{"tree cycle", [](SkinBytes& s) { s.put32(gamma_entry(s) + 4, root_entry(s)); }, "reached twice"},
        Corruption{"tree order",
                   [](SkinBytes& s) {
                       // Gamma moved to the left of Beta.
                       s.put32(beta_entry(s), gamma_entry(s));
                       // The right link has to go as well; otherwise Gamma would hang from both
                       // links and could be refused for being reached twice.
                       s.put32(beta_entry(s) + 4, 0xFFFFFFFFu);
                   },
                   "not in name order"},
        Corruption{"bad node name", [](SkinBytes& s) { s.put32(beta_entry(s) + 8, 0x7FFFFFF0); }, "bad name offset"},
        Corruption{"ranges out of order", [](SkinBytes& s) { s.put16(gamma_record(s) + 2, 0); }, "out of order"},
        Corruption{"range past end", [](SkinBytes& s) { s.put16(gamma_record(s) + 12, 0xFFF0); }, "past the end"},
        Corruption{"partial record", [](SkinBytes& s) { s.put16(gamma_record(s) + 2, s.bytes[gamma_record(s)] + 3); },
                   "whole records"},
        Corruption{"child outside", [](SkinBytes& s) { s.put32(gamma_record(s) + 16, 0x00FFFFFF); },
                   "outside the file"},
        Corruption{"child count past end", [](SkinBytes& s) { s.put16(gamma_record(s) + 14, 0xFFFF); }, "past the end"},
        Corruption{"self cycle", [](SkinBytes& s) { s.put32(gamma_record(s) + 20, gamma_record(s)); },
                   "contains itself"},
        Corruption{"attribute name outside",
                   [](SkinBytes& s) {
                       const std::uint32_t leaf = shared_leaf(s);
                       // The bound at offset 6 is where the string records start. Reading its low
                       // byte is enough, as it is 16 in a leaf without children.
                       s.put16(leaf + s.bytes[leaf + 6], 0xFFFF);
                   },
                   "bad name offset"},
        Corruption{"attributes unsorted",
                   [](SkinBytes& s) {
                       // The leaf's "id" and "type" string records exchanged.
                       const std::uint32_t leaf = shared_leaf(s);
                       // A string record takes 4 bytes, so the third one is 8 bytes after the
                       // first. Only the name offsets are exchanged and the indexes stay, giving
                       // the order type, text, id.
                       const std::uint32_t first = leaf + s.bytes[leaf + 6];
                       std::swap(s.bytes[first], s.bytes[first + 8]);
                       std::swap(s.bytes[first + 1], s.bytes[first + 9]);
                   },
                   "not sorted"},
        Corruption{"string index",
                   [](SkinBytes& s) {
                       const std::uint32_t leaf = shared_leaf(s);
                       // The index follows the 2-byte name offset. The table has 4 strings, so 4
                       // is the first index outside it.
                       s.put16(leaf + s.bytes[leaf + 6] + 2, 4);
                   },
                   "outside the string table"},
        Corruption{"font index",
                   [](SkinBytes& s) {
                       const std::uint32_t beta = beta_entry(s) + 12;
                       // A font record holds a name offset, two zero bytes and then the index,
                       // hence the 4. With one font in the table, index 1 is already outside.
                       s.put32(beta + s.bytes[beta + 2] + 4, 1);
                   },
                   "outside the font table"},
        Corruption{"picture index",
                   [](SkinBytes& s) {
                       const std::uint32_t beta = beta_entry(s) + 12;
                       // The index of a picture record comes after the 2-byte name offset and
                       // eight 2-byte points: 2 + 16 = 18.
                       s.bytes[beta + s.bytes[beta + 8] + 18] = 1;
                   },
                   "outside the picture table"}),
    [](const testing::TestParamInfo<Corruption>& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter name, so "negative
        // count" becomes "negative_count". The cast is needed because isalnum is undefined for
        // negative char values.
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(SkinFile, DeepChainsAndWideSharingAreRefused) {
    // A chain of nodes deeper than the limit.
    SkinBytes deep;
    deep.tables({}, {}, {});
    const std::uint32_t name = deep.text(u"Deep");
    const std::uint32_t top = deep.entry(name, SkinBytes::Attrs{}, 1);
    std::uint32_t parent = top + 12;
    // Together with the top node this makes MAX_DEPTH + 2 nodes in one line.
    for (std::uint32_t i = 0; i < skin_format::MAX_DEPTH + 1; ++i) {
        const std::uint32_t child = deep.node(SkinBytes::Attrs{}, 1);
        deep.set_child(parent, 0, child);
        parent = child;
    }
    // Every node was made with one child slot, and the last slot still holds 0, which points at
    // the header. Clearing the count at offset 14 makes the reader ignore that slot.
    deep.put16(parent + 14, 0);  // the last one ends the chain
    deep.set_root(top);
    const SkinFile f = file_of(deep);
    EXPECT_FALSE(f.ok());
    EXPECT_NE(f.error().find("deeper"), std::string::npos) << f.error();

    // Forty levels where each node names the next one twice: 2^40 elements from a tiny file.
    SkinBytes wide;
    wide.tables({}, {}, {});
    const std::uint32_t wide_name = wide.text(u"Wide");
    const std::uint32_t wide_top = wide.entry(wide_name, SkinBytes::Attrs{}, 2);
    parent = wide_top + 12;
    // The whole file is only 1,092 bytes: a node with two children takes 24 bytes, and each level
    // adds one record while doubling the elements to build.
    for (int i = 0; i < 40; ++i) {
        const std::uint32_t child = wide.node(SkinBytes::Attrs{}, i == 39 ? 0 : 2);
        wide.set_child(parent, 0, child);
        wide.set_child(parent, 1, child);
        parent = child;
    }
    wide.set_root(wide_top);
    const SkinFile g = file_of(wide);
    EXPECT_FALSE(g.ok());
    EXPECT_NE(g.error().find("would build more than"), std::string::npos) << g.error();
}

TEST(SkinFile, TablesHoldAtMost256PicturesAndFonts) {
    // Each picture and font is made at load (a font costs far more than its name), so a small
    // file naming thousands of them is refused rather than loaded.
    for (const bool pictures : {true, false}) {
        for (const std::size_t n : {std::size_t{256}, std::size_t{257}}) {
            SkinBytes s;
            // Empty names cost 2 bytes each, for the terminator, so even 257 of them add only 514
            // bytes to the file.
            const std::vector<std::u16string> names(n, u"");
            s.tables(pictures ? names : std::vector<std::u16string>{}, pictures ? std::vector<std::u16string>{} : names,
                     {});
            const SkinFile f = file_of(s);
            // The limit is inclusive: 256 entries load and 257 are refused, for either table.
            EXPECT_EQ(f.ok(), n == 256) << n << (pictures ? " pictures" : " fonts") << ": " << f.error();
            if (n == 257) {
                EXPECT_NE(f.error().find("more than a skin may hold (256)"), std::string::npos) << f.error();
            }
        }
    }
}

// One top-level node whose children are distinct node records, each with a string range over
// the same 16,000 records that follow them.
SkinBytes shared_ranges(std::uint32_t children) {
    SkinBytes s;
    s.tables({}, {}, {u"x"});
    const std::uint32_t name = s.text(u"Shared");
    const std::uint32_t attr = s.text(u"a");
    const std::uint32_t top = s.entry(name, SkinBytes::Attrs{}, children);
    std::vector<std::uint32_t> records;
    for (std::uint32_t i = 0; i < children; ++i) {
        // The records are laid out by hand because node() would write separate attribute records
        // behind each one. The 16 zero bytes leave room for seven bounds and a child count of 0.
        records.push_back(static_cast<std::uint32_t>(s.bytes.size()));
        s.bytes.resize(s.bytes.size() + 16, 0);
    }
    const auto area = static_cast<std::uint32_t>(s.bytes.size());
    constexpr std::uint32_t count = 16000;
    for (std::uint32_t i = 0; i < count; ++i)
        s.put32(area + 4 * i, attr);  // name offset, string index 0
    for (std::uint32_t i = 0; i < children; ++i) {
        // Bounds count from the start of their own record, so each node needs a different value to
        // reach the same area. They have 16 bits: with 90 children the first start is 90 * 16 =
        // 1,440 and its end 1,440 + 64,000 = 65,440, which still fits. From 96 children on it
        // would overflow.
        const std::uint32_t start = area - records[i];
        // Bounds 0 to 3 are the start and 4 to 6 the end, so only the string range, between bounds
        // 3 and 4, holds records and the other kinds are empty.
        for (int bound = 0; bound < 7; ++bound)
            s.put16(records[i] + 2 * bound, bound < 4 ? start : start + 4 * count);
        s.set_child(top + 12, i, records[i]);
    }
    s.set_root(top);
    return s;
}

TEST(SkinFile, RangesSharedWithoutEndAreRefused) {
    // 60 x 16,000 records checked is within what a file of the largest size holds side by side.
    EXPECT_TRUE(file_of(shared_ranges(60)).ok()) << file_of(shared_ranges(60)).error();
    // 90 x 16,000 makes 1,440,000 records to check, from a file hardly larger than the accepted
    // one.
    const SkinFile f = file_of(shared_ranges(90));
    EXPECT_FALSE(f.ok());
    EXPECT_NE(f.error().find("share attribute ranges beyond"), std::string::npos) << f.error();
}

// The first way in which the reader's answer about a file breaks its promise, or nothing: a
// refused file says why and offers no node or table; an accepted file says no reason, and every
// node, child list and attribute it hands out lies inside it, is found again by its name and
// indexes only tables that exist.
std::string broken_promise(const SkinFile& f) {
    if (!f.ok()) {
        if (f.error().empty())
            return "refused without a reason";
        // Alpha and Gamma are top-level names of the foreign skin, from which the damaged files
        // are made.
        if (!f.named_nodes().empty() || f.find_named_node(u"Alpha") || f.find_named_node(u"Gamma"))
            return "refused but still offers nodes";
        if (f.picture_count() + f.font_count() + f.string_count() != 0)
            return "refused but still offers tables";
        return "";
    }
    if (!f.error().empty())
        return "accepted with a reason: " + f.error();
    std::vector<SkinNode> todo;
    std::u16string_view previous_name;
    for (const SkinFile::Named& n : f.named_nodes()) {
        // The list is empty only on the first pass, when there is no previous name to compare. The
        // order is strict, so two equal top-level names also break the promise.
        if (!todo.empty() && !(previous_name < n.name))
            return "top-level names out of order";
        previous_name = n.name;
        const auto found = f.find_named_node(n.name);
        if (!found || *found != n.node)
            return "a top-level node is not found by its name";
        todo.push_back(n.node);
    }
    std::set<std::uint32_t> seen;
    while (!todo.empty()) {
        const SkinNode node = todo.back();
        todo.pop_back();
        // Visits each record once, however many parents share it, which also keeps the walk
        // finite.
        if (!seen.insert(node.offset).second)
            continue;
        // The sum is made in 64 bits so that a huge offset cannot wrap around and seem to lie
        // inside the file.
        if (std::uint64_t{node.offset} + skin_format::NODE_FIXED_SIZE + 4 * f.child_count(node) > f.size())
            return "a node or its child list runs past the end";
        for (std::size_t k = 0; k < ATTR_KIND_COUNT; ++k) {
            const auto kind = static_cast<AttrKind>(k);
            std::u16string_view previous;
            for (std::size_t i = 0; i < f.attribute_count(node, kind); ++i) {
                const std::uint32_t record = f.attribute_record(node, kind, i);
                if (std::uint64_t{record} + attr_record_size(kind) > f.size())
                    return "an attribute record runs past the end";
                const std::u16string_view name = f.attribute_name(record);
                // Unlike top-level names, equal attribute names next to each other are accepted
                // here.
                if (i > 0 && name < previous)
                    return "attributes out of order";
                previous = name;
                const auto found = f.find_attribute(node, kind, name);
                // Compares names and not record offsets, because with equal names the search may
                // return another record than this one.
                if (!found || f.attribute_name(*found) != name)
                    return "an attribute is not found by its name";
                // The cast turns a negative font index into a huge number, so this one comparison
                // catches both ends of the range.
                if ((kind == AttrKind::Font && static_cast<std::size_t>(f.font_index(record)) >= f.font_count()) ||
                    (kind == AttrKind::String && f.string_index(record) >= f.string_count()) ||
                    (kind == AttrKind::Picture && f.picture(record).index >= f.picture_count()))
                    return "an attribute indexes past its table";
            }
        }
        for (std::size_t i = 0; i < f.child_count(node); ++i)
            todo.push_back(f.child(node, i));
    }
    return "";
}

TEST(SkinFile, EveryTruncationAndByteFlipIsHandled) {
    const SkinBytes good = foreign_skin();
    // The undamaged file has to pass first, or the failures below would say nothing about the
    // damage.
    ASSERT_EQ(broken_promise(file_of(good)), "");
    for (std::size_t n = 0; n < good.bytes.size(); ++n) {
        SkinBytes cut = good;
        cut.bytes.resize(n);
        const SkinFile f = file_of(cut);
        // No cut may be accepted, not even of one byte: the file ends with the string record of
        // Gamma's second child, so the range of that node would run past the end.
        EXPECT_FALSE(f.ok()) << n;
        EXPECT_EQ(broken_promise(f), "") << "cut to " << n << " bytes";
    }
    // Flipped bytes may leave a usable file; either answer must keep its promise.
    int accepted = 0;
    int refused = 0;
    for (std::size_t at = 0; at < good.bytes.size(); ++at) {
        // Changes the lowest bit, the highest bit and then all bits, for small steps, sign changes
        // and large jumps in the values.
        for (const std::uint8_t mask : {0x01, 0x80, 0xFF}) {
            SkinBytes bad = good;
            bad.bytes[at] ^= mask;
            const SkinFile f = file_of(bad);
            ++(f.ok() ? accepted : refused);
            EXPECT_EQ(broken_promise(f), "") << "byte " << at << " flipped by " << int{mask};
        }
    }
    // Both answers were put to the test.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
