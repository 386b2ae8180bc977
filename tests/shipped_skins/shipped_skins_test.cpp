// The skins and language files of the device: every node the shell binds exists in each skin with
// the children and frames it needs, and every text the shell or a skin shows is translated.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/pixel_ops.h"
#include "framework/skin/language_table.h"
#include "framework/skin/properties.h"
#include "framework/skin/screen_params.h"
#include "platform/gdi/display_kit.h"
#include "platform/utf8.h"
#include "tests/support/temp_device.h"

namespace fs = std::filesystem;

namespace {

// The build has to define both macros as path literals. SHIPPED is the tree of finished skins and
// language files; SOURCE holds skins/NODES.md and lang/KEYS.md, the lists the tests compare it
// with.
const fs::path SHIPPED = ORV_SHIPPED_DIR;
const fs::path SOURCE = ORV_SOURCE_DIR;
// Stems without an extension, used both as test parameters and to build file names: "night" stands
// for night.skin.
const char* const SKINS[] = {"default", "night"};
const char* const LANGUAGES[] = {"english", "russian"};

// A file that cannot be opened gives an empty string and no error, so each caller has to check for
// content or for a minimum count. Binary mode keeps every byte as stored, which the encoding test
// depends on.
std::string read_host_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::u16string u16(const std::string& s) { return from_utf8(s); }
std::string u8(std::u16string_view s) { return to_utf8(std::u16string(s)); }

// The lines of the fenced blocks of one kind ("```nodes") of a Markdown file.
std::vector<std::string> block_lines(const fs::path& file, const std::string& kind) {
    std::istringstream in(read_host_file(file));
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // Any line that starts with three backticks flips the state, but a block opens only when
        // the whole line matches the wanted kind. A fence of another kind therefore stays outside
        // at both its ends. Since the file is read in binary, a carriage return before the line
        // end would also keep the fence from matching.
        if (line.rfind("```", 0) == 0) {
            inside = !inside && line == "```" + kind;
            continue;
        }
        // Blank lines are dropped, so callers may look at line[0] without a test for an empty
        // line.
        if (inside && line.find_first_not_of(' ') != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

// One bound node: a path of ids below a top-level node, with what it must be.
struct Binding {
    // Each id is searched in the whole subtree of the node found before it, so a path may leave
    // out the levels in between.
    std::vector<std::string> path;
    std::string type;  // "*" for any
    // Counts child nodes; the default of 0 accepts a node without children.
    int min_frames = 0;
    bool picture = false;
};

// A top-level node of the skin and the bindings listed below it.
struct Form {
    std::string name;
    std::vector<Binding> bindings;
};

// Reads the node list by indentation: a line starting in the first column opens a form, an
// indented one adds a binding to the latest form. An indented "a/b node frames>=2" gives the path
// {a, b}, the type "node" and min_frames 2.
std::vector<Form> bound_forms() {
    std::vector<Form> forms;
    for (const std::string& line : block_lines(SOURCE / "skins" / "NODES.md", "nodes")) {
        std::istringstream words(line);
        std::string first;
        // The extraction skips leading spaces, so the indentation has to be tested on the line
        // itself.
        words >> first;
        if (line[0] != ' ') {
            forms.push_back({first, {}});
            continue;
        }
        Binding b;
        // Splits the path at its slashes. For "a/b" it takes "a" with slash at 1, then "b" with
        // slash at 3, and ends as start becomes 4. The min() turns npos into the length; without
        // it npos + 1 would wrap to 0 and the loop would start over.
        for (std::string::size_type start = 0, slash; start <= first.size(); start = slash + 1) {
            slash = std::min(first.find('/', start), first.size());
            b.path.push_back(first.substr(start, slash - start));
        }
        words >> b.type;
        for (std::string extra; words >> extra;) {
            // The prefix is eight characters long, so "frames>=12" leaves "12". std::stoi throws
            // if no number follows.
            if (extra.rfind("frames>=", 0) == 0)
                b.min_frames = std::stoi(extra.substr(8));
            else if (extra == "picture")
                b.picture = true;
            else
                ADD_FAILURE() << "NODES.md: unknown word " << extra << " in: " << line;
        }
        // back() on an empty vector is undefined, so a binding before the first form is reported
        // and dropped.
        if (forms.empty())
            ADD_FAILURE() << "NODES.md: a binding before any node: " << line;
        else
            forms.back().bindings.push_back(b);
    }
    return forms;
}

// A whole line is the key, inner spaces included; nothing is trimmed, so a stray space at either
// end becomes part of the key.
std::vector<std::string> listed_keys() { return block_lines(SOURCE / "lang" / "KEYS.md", "keys"); }

// A device holding the shipped skin folder and language files.
class ShippedSkin : public testing::TestWithParam<const char*> {
protected:
    // Must end in a backslash, since file names are appended to it directly.
    static constexpr const char16_t* BIN = u"\\Program Files\\Brisavel\\skins\\bin\\";

    // Copies the whole folder, not just the skin under test, so the pictures a skin names are on
    // the device before load_skin runs. A failed assertion here keeps the test body from running.
    void SetUp() override {
        for (const auto& entry : fs::directory_iterator(SHIPPED / "skins" / "bin"))
            ASSERT_TRUE(device_.write_file(BIN + entry.path().filename().u16string(), read_host_file(entry.path())));
        // The client area equals the full screen, so no room goes to bars. HomeFormLayout relies
        // on the width of 480 set here.
        ScreenParams screen;
        screen.screen_width = screen.client_width = 480;
        screen.screen_height = screen.client_height = 640;
        screen.dpi = 192;
        ASSERT_TRUE(properties_.load_skin(BIN + u16(GetParam()) + u".skin", screen)) << GetParam();
    }

    // A node without an id yields an empty string, which matches none of the ids the tests search
    // for.
    std::u16string id_of(SkinNode node) const { return properties_.string_attribute(node, u"id", u""); }

    // The element search: direct children first, then each child's subtree in order.
    std::optional<SkinNode> find_child(SkinNode parent, std::u16string_view id) const {
        // Two passes keep a nearer match ahead of an earlier but deeper one: with children "a" and
        // "x", where "a" also holds an "x", the direct "x" is returned. The parent itself is never
        // compared.
        const std::size_t n = properties_.child_count(parent);
        for (std::size_t i = 0; i < n; ++i)
            if (id_of(properties_.child(parent, i)) == id)
                return properties_.child(parent, i);
        for (std::size_t i = 0; i < n; ++i)
            if (auto found = find_child(properties_.child(parent, i), id))
                return found;
        return std::nullopt;
    }

    // ASSERT macros need a void function, so a missing node is recorded as a failure and the
    // caller goes on with a default node.
    SkinNode named(const char16_t* name) const {
        const auto node = properties_.find_named_node(name);
        EXPECT_TRUE(node) << u8(name);
        return node.value_or(SkinNode{});
    }

    // Looks at direct children only. HomeFormLayout reads the index as the drawing order, so a
    // match deeper down would be of no use.
    std::optional<std::size_t> child_index(SkinNode parent, std::u16string_view id) const {
        for (std::size_t i = 0; i < properties_.child_count(parent); ++i)
            if (id_of(properties_.child(parent, i)) == id)
                return i;
        return std::nullopt;
    }

    // Declared before properties_, so it is constructed first and destroyed last.
    TempDevice device_;
    Properties properties_;
};

TEST_P(ShippedSkin, HoldsEveryBoundNode) {
    const std::vector<Form> forms = bound_forms();
    // An unreadable NODES.md gives no forms at all, and the loop below would then pass without
    // checking anything.
    ASSERT_GT(forms.size(), 30u);
    for (const Form& form : forms) {
        const auto top = properties_.find_named_node(u16(form.name));
        // Failures in this loop are recorded and skipped over, so one run reports all the missing
        // nodes of a skin.
        if (!top) {
            ADD_FAILURE() << "no top-level node " << form.name;
            continue;
        }
        for (const Binding& b : form.bindings) {
            std::optional<SkinNode> node = top;
            std::string where = form.name;
            // The id is added to the text before the check, so the message ends with the step that
            // failed: for a path a/b without b it names the form, then a, then b.
            for (const std::string& id : b.path) {
                node = find_child(*node, u16(id));
                where += "/" + id;
                if (!node)
                    break;
            }
            if (!node) {
                ADD_FAILURE() << "missing " << where;
                continue;
            }
            const std::string type = u8(properties_.string_attribute(*node, u"type", u""));
            // With "*" a node that has no type at all is accepted too.
            EXPECT_TRUE(b.type == "*" || type == b.type) << where << " is a " << type << ", not a " << b.type;
            EXPECT_GE(static_cast<int>(properties_.child_count(*node)), b.min_frames) << where << " frames";
            if (b.picture) {
                // A bitmap of one pixel in either direction counts as no picture. The null test
                // has to come first, as the rest of the condition reads through the pointer.
                const Picture p = properties_.picture_attribute(*node, u"src", Picture());
                const Surface565* bits = p.bitmap.surface();
                EXPECT_TRUE(bits != nullptr && bits->width > 1 && bits->height > 1 && p.p3.x > p.p0.x &&
                            p.p3.y > p.p0.y)
                    << where << " has no picture";
            }
        }
    }
}

// Where the home form's lock panel and pages expect to be.
TEST_P(ShippedSkin, HomeFormLayout) {
    const SkinNode form = named(u"FormMain");
    const auto page = child_index(form, u"page");
    ASSERT_TRUE(page);
    // Later children are painted over earlier ones, so these three need a higher index than the
    // page to stay visible above it.
    for (const char16_t* over : {u"lockpanel", u"top_buttons", u"dragpanel"}) {
        const auto index = child_index(form, over);
        ASSERT_TRUE(index) << u8(over) << " is not a child of the form";
        EXPECT_GT(*index, *page) << u8(over) << " is drawn under the page";
    }
    const SkinNode page_node = properties_.child(form, *page);
    EXPECT_EQ(properties_.point_attribute(page_node, u"border_min", {0, 0}), (Point{0, 0}));
    const std::u16string page_x = properties_.string_attribute(page_node, u"anchor_x", u"");
    const std::u16string page_y = properties_.string_attribute(page_node, u"anchor_y", u"");
    // An absent anchor is accepted. The prefix test also lets MIN_SIDE_NO_SIZE through, which the
    // comparison with BOTH_SIDE does not do for its own variant.
    EXPECT_TRUE(page_x.empty() || page_x == u"BOTH_SIDE" || page_x.starts_with(u"MIN_SIDE"));
    EXPECT_TRUE(page_y.empty() || page_y == u"BOTH_SIDE" || page_y.starts_with(u"MIN_SIDE"));

    // The index can be dereferenced because the loop above has already asserted that the panel is
    // a direct child.
    const SkinNode lock = properties_.child(form, *child_index(form, u"lockpanel"));
    // With no border on the left or right and an anchor to both sides, the panel is as wide as the
    // form. That is why the knob can be measured against 480 below.
    EXPECT_EQ(properties_.point_attribute(lock, u"border_min", {0, 0}).x, 0);
    EXPECT_EQ(properties_.point_attribute(lock, u"border_max", {0, 0}).x, 0);
    // A missing anchor counts as BOTH_SIDE here, while the knob's anchor has to be written out.
    const std::u16string lock_x = properties_.string_attribute(lock, u"anchor_x", u"BOTH_SIDE");
    EXPECT_TRUE(lock_x == u"BOTH_SIDE" || lock_x == u"BOTH_SIDE_NO_SIZE") << u8(lock_x);

    // The knob: a direct child of the panel, anchored left, resting clear of the unlock line.
    const auto knob_index = child_index(lock, u"slider");
    ASSERT_TRUE(knob_index) << "the knob is not a direct child of the lock panel";
    const SkinNode knob = properties_.child(lock, *knob_index);
    const std::u16string knob_x = properties_.string_attribute(knob, u"anchor_x", u"");
    EXPECT_TRUE(knob_x == u"MIN_SIDE" || knob_x == u"MIN_SIDE_NO_SIZE") << u8(knob_x);
    const Point rest = properties_.point_attribute(knob, u"border_min", {0, 0});
    const Point margin = properties_.point_attribute(knob, u"border_max", {0, 0});
    const Point size = properties_.point_attribute(knob, u"design_size", {0, 0});
    // Absent point attributes read as 0,0, so these two checks also fail when the size or the
    // margin is not given.
    EXPECT_GT(size.x, 0);
    EXPECT_GT(margin.x, 0);
    // The knob's right edge at rest must lie left of the unlock line at 480 minus the margin. A
    // knob at 10 with a width of 100 and a margin of 20 passes, as 110 is below 460.
    EXPECT_LT(rest.x + size.x, 480 - margin.x) << "the knob unlocks where it rests";
}

// A photo frame lets the photo through on its marked pixels and keeps its border unmarked.
TEST_P(ShippedSkin, PhotoFramesPassThePhotoInside) {
    struct Frame {
        const char16_t* form;
        std::vector<const char16_t*> path;
    };
    const Frame frames[] = {{u"ContactIcon", {u"btnContact", u"image"}},
                            {u"ContactItem", {u"image"}},
                            {u"FormContact", {u"photo"}},
                            {u"ContactHead", {u"photo"}}};
    for (const Frame& f : frames) {
        std::optional<SkinNode> node = named(f.form);
        // Once a step finds nothing the node stays empty through the remaining ids, so a single
        // assertion after the loop covers the whole path.
        for (const char16_t* id : f.path)
            node = node ? find_child(*node, id) : std::nullopt;
        ASSERT_TRUE(node) << u8(f.form);
        const Picture p = properties_.picture_attribute(*node, u"src", Picture());
        const Surface565* bits = p.bitmap.surface();
        // Three pixels each way is the smallest size whose centre, at 1,1, is not on the edge.
        ASSERT_TRUE(bits != nullptr && bits->width > 2 && bits->height > 2) << u8(f.form);
        const std::uint16_t centre = bits->row(bits->height / 2)[bits->width / 2];
        EXPECT_NE(centre, KEY_565) << u8(f.form);
        EXPECT_TRUE(centre & DRAWN_BIT) << u8(f.form) << ": the photo does not show through";
        EXPECT_EQ(bits->row(0)[0], KEY_565) << u8(f.form) << ": the corner is not transparent";
        // Along the middle row from the left: transparent, then the unmarked border, then the inside.
        const std::uint16_t* row = bits->row(bits->height / 2);
        int x = 0;
        // The walk stops at the middle column at the latest, so it cannot leave the row. If the
        // border is missing it ends on a marked inside pixel, and the check below fails as it
        // should.
        while (x < bits->width / 2 && row[x] == KEY_565)
            ++x;
        EXPECT_FALSE(row[x] & DRAWN_BIT) << u8(f.form) << ": the border is marked, the photo would cover it";
    }
}

// Both skins share one folder: no picture of one may overwrite a picture of the other.
TEST(ShippedSkins, PictureNamesAreTheirOwn) {
    // Kept across both skins, so a name used twice fails whether the two uses are in one skin or
    // in different ones.
    std::set<std::u16string> seen;
    for (const char* skin : SKINS) {
        const std::string bytes = read_host_file(SHIPPED / "skins" / "bin" / (std::string(skin) + ".skin"));
        const SkinFile file(ByteBuffer(bytes.data(), static_cast<int>(bytes.size())));
        ASSERT_TRUE(file.ok()) << skin << ": " << file.error();
        // A skin without pictures would pass the loop without a single check.
        ASSERT_GT(file.picture_count(), 0u);
        for (std::size_t i = 0; i < file.picture_count(); ++i) {
            // Picture names carry no extension; each one stands for a .bmp file in the same folder
            // as the skin.
            const std::u16string name(file.picture_name(i));
            EXPECT_TRUE(seen.insert(name).second) << skin << " reuses the picture name " << u8(name);
            EXPECT_TRUE(fs::exists(SHIPPED / "skins" / "bin" / (u8(name) + ".bmp"))) << u8(name);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Skins, ShippedSkin, testing::ValuesIn(SKINS));

// The language files beside the program.
class ShippedLanguage : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The raw bytes are kept beside the loaded table because EncodingAndHelpPage checks how
        // the file is stored, which the parsed texts no longer show.
        bytes_ = read_host_file(SHIPPED / (std::string(GetParam()) + ".lng"));
        ASSERT_FALSE(bytes_.empty());
        ASSERT_TRUE(device_.write_file(u"\\lang.lng", bytes_));
        ASSERT_TRUE(table_.load(u"\\lang.lng"));
    }

    TempDevice device_;
    LanguageTable table_;
    std::string bytes_;
};

TEST_P(ShippedLanguage, TranslatesEveryKey) {
    const std::vector<std::string> keys = listed_keys();
    // Guards against a KEYS.md that is missing or has lost its block, which would leave nothing to
    // check.
    ASSERT_GT(keys.size(), 60u);
    for (const std::string& key : keys) {
        const auto text = table_.texts.find(u16(key));
        // A key with an empty translation counts as missing.
        EXPECT_TRUE(text != table_.texts.end() && !text->second.empty()) << GetParam() << " lacks " << key;
    }
}

TEST_P(ShippedLanguage, TranslatesEveryTextOfTheSkins) {
    for (const char* skin : SKINS) {
        const std::string bytes = read_host_file(SHIPPED / "skins" / "bin" / (std::string(skin) + ".skin"));
        const SkinFile file(ByteBuffer(bytes.data(), static_cast<int>(bytes.size())));
        ASSERT_TRUE(file.ok()) << skin;
        // Every "text" attribute of every node names a string of the table; check them all.
        std::vector<SkinNode> todo;
        // The named nodes seed a stack, and each node taken from it pushes its children, so every
        // level is reached without recursion. The visiting order does not matter, since the texts
        // end up in a set.
        for (const auto& n : file.named_nodes())
            todo.push_back(n.node);
        // A set, so a text used by many nodes is reported once per skin.
        std::set<std::u16string> texts;
        while (!todo.empty()) {
            const SkinNode node = todo.back();
            todo.pop_back();
            if (const auto r = file.find_attribute(node, AttrKind::String, u"text"))
                texts.insert(std::u16string(file.table_string(file.string_index(*r))));
            for (std::size_t i = 0; i < file.child_count(node); ++i)
                todo.push_back(file.child(node, i));
        }
        ASSERT_FALSE(texts.empty());
        // Only the presence of the key is checked here; unlike TranslatesEveryKey, this loop
        // accepts an empty translation.
        for (const std::u16string& text : texts)
            EXPECT_TRUE(table_.texts.contains(text)) << GetParam() << " does not translate " << u8(text);
    }
}

// English is single-byte text; Russian is UTF-16 that starts with FF FE. Both name a help page
// that is installed with them.
TEST_P(ShippedLanguage, EncodingAndHelpPage) {
    const bool wide = std::string(GetParam()) == "russian";
    // rfind with position 0 is a prefix test. Comparing its result with wide checks both
    // directions: Russian must have the mark and English must not.
    EXPECT_EQ(bytes_.rfind("\xFF\xFE", 0) == 0, wide);
    if (!wide) {
        // Latin letters stored as UTF-16 have a zero byte each, so this catches a wide file that
        // was saved without its mark.
        EXPECT_TRUE(std::all_of(bytes_.begin(), bytes_.end(), [](char c) { return c != 0; }));
    }
    // The translation is itself a path relative to the shipped folder, so each language can name
    // its own page.
    const std::u16string page = table_.translate(u"Help_link");
    EXPECT_TRUE(fs::is_regular_file(SHIPPED / u8(page))) << u8(page);
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedLanguage, testing::ValuesIn(LANGUAGES));

}  // namespace
