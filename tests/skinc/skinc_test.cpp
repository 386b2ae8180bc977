#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/archive.h"
#include "framework/graphics/bmp565.h"
#include "framework/skin/skin_file.h"
#include "platform/gdi/display_kit.h"
#include "png_art.h"
#include "skin_binary.h"
#include "skin_source.h"
#include "tests/skin/skin_bytes.h"
#include "tests/skinc/skinc_fixture.h"

namespace fs = std::filesystem;

namespace {

TEST_F(Skinc, DumpAndCompileGiveBackTheSameFile) {
    const std::string first = compile_test_skin(dir / "default.skin");
    ASSERT_FALSE(first.empty());
    const ToolRun dumped = run("dump " + (dir / "default.skin").string());
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_NE(dumped.out.find("btnTest"), std::string::npos);
    // The dump sits beside the skin and its pictures and compiles into another folder.
    write_file(dir / "dumped.yaml", dumped.out);
    fs::create_directory(dir / "again");
    const ToolRun again =
        run("compile " + (dir / "dumped.yaml").string() + " " + (dir / "again" / "default.skin").string());
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(read_file(dir / "again" / "default.skin"), first);
    EXPECT_EQ(read_file(dir / "again" / "default_panel.bmp"), read_file(dir / "default_panel.bmp"));
    EXPECT_EQ(run("dump " + (dir / "again" / "default.skin").string()).out, dumped.out);
}

TEST_F(Skinc, PicturesKeepTheKeyAndMarkOpaquePixels) {
    compile_test_skin(dir / "default.skin");
    const std::string bytes = read_file(dir / "default_panel.bmp");
    ByteBuffer buffer(bytes.data(), static_cast<int>(bytes.size()));
    MemoryReader reader(buffer);
    std::unique_ptr<Surface565> panel(read_bmp565(reader));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->width, 8);
    ASSERT_EQ(panel->height, 8);
    EXPECT_EQ(panel->row(0)[0], 0xF81F) << "a transparent corner";
    EXPECT_EQ(panel->row(7)[7], 0xF81F);
    EXPECT_EQ(panel->row(3)[3], ((200 & 0xF8) << 8 | (200 & 0xFC) << 3 | 200 >> 3) | 0x20) << "opaque and marked";
    EXPECT_EQ(panel->row(0)[3], ((40 & 0xF8) << 8 | (40 & 0xFC) << 3 | 40 >> 3)) << "translucent, not marked";
    struct Case {
        std::uint8_t r, g, b, a;
        std::uint16_t pixel;
    };
    for (const Case c : {Case{255, 0, 255, 0, 0xF81F}, Case{0, 0, 0, 127, 0xF81F}, Case{255, 0, 255, 255, 0xF83F},
                         Case{255, 0, 255, 200, 0xF81E}, Case{0, 0, 0, 255, 0x0020}, Case{255, 255, 255, 128, 0xFFDF},
                         Case{0, 4, 0, 200, 0x0000}})
        EXPECT_EQ(art_pixel(c.r, c.g, c.b, c.a), c.pixel);
}

TEST_F(Skinc, DumpsAFileOfAnotherWriter) {
    write_file(dir / "foreign.skin", foreign_skin().str());
    const ToolRun r = run("dump " + (dir / "foreign.skin").string());
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* expected :
         {"  Alpha:", "  Beta:", "  Gamma:", "cache: -5", "design_size: [10, -20]", "id: root", "text: Hello",
          "color: [1, 2, 3, 7]", "picture: {file: art, x: [0, 1, 3, 4], y: [0, 1, 3, 4], flag: 1}",
          "font: \"12 1 0 0 Tahoma\"", "type: node"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    // What the dump says compiles into a file with the same contents.
    SourceSkin skin = parse_source(r.out);
    complete_tables(skin);
    const std::vector<std::uint8_t> bytes = write_binary(skin);
    const SkinFile again(ByteBuffer(bytes.data(), static_cast<int>(bytes.size())));
    ASSERT_TRUE(again.ok()) << again.error();
    // The dumps are compared rather than the bytes, since another writer may lay out the same
    // contents differently.
    EXPECT_EQ(format_source(read_binary(again)), r.out);
}

TEST_F(Skinc, BrokenFilesGetAClearErrorAndAFailure) {
    const std::string good = foreign_skin().str();
    // An empty file, one of the wrong content, one cut off early and one that lacks just its last
    // byte.
    std::vector<std::string> broken{"", std::string(91, 'x'), good.substr(0, 92), good.substr(0, good.size() - 1)};
    std::string cyclic = good;
    SkinBytes c = foreign_skin();
    // Makes the record that the word at 72 points to refer back to itself, a loop the reader has
    // to refuse instead of following.
    c.put32(c.get32(72) + 4, c.get32(72));
    broken.push_back(c.str());
    for (std::size_t i = 0; i < broken.size(); ++i) {
        write_file(dir / "bad.skin", broken[i]);
        const ToolRun r = run("dump " + (dir / "bad.skin").string());
        EXPECT_NE(r.status, 0) << i;
        EXPECT_NE(r.err.find("not a valid skin"), std::string::npos) << i << ": " << r.err;
        // A refused file must leave standard output empty, so that a redirected dump never holds
        // half a skin.
        EXPECT_TRUE(r.out.empty()) << i;
    }
    const ToolRun missing = run("dump " + (dir / "none.skin").string());
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
    // An unknown command ends with 2, which tells wrong usage apart from the 1 that bad input
    // gives.
    EXPECT_EQ(run("frobnicate").status, 2);
}

TEST_F(Skinc, ASkinThatExpandsWithoutEndIsNotDumped) {
    // Each node names the next one twice, down to a leaf of 16,000 attributes: within every
    // limit of the reader (under 2^16 elements a tree), yet half a billion attributes when
    // shared records are printed whole.
    SkinBytes s;
    // The string table holds a single text, and each of the leaf's attributes refers to it by
    // index 0.
    s.tables({}, {}, {u"x"});
    const std::uint32_t name = s.text(u"Bomb");
    const std::uint32_t attr = s.text(u"a");
    const std::uint32_t top = s.entry(name, SkinBytes::Attrs{}, 2);
    // The entry's node starts 12 bytes into the entry. From here on parent is the offset of a
    // node, whether it lies in the entry or stands alone.
    std::uint32_t parent = top + 12;
    for (int level = 0; level < 15; ++level) {
        SkinBytes::Attrs attrs;
        if (level == 14)
            for (int i = 0; i < 16000; ++i)
                attrs.string(attr, 0);
        // The node at level 14 is the leaf and has no children; each node above it has two slots,
        // both filled with the same child. The file therefore grows by one node a level while the
        // number of paths doubles: 2^15 paths to 16,000 attributes make 524,288,000.
        const std::uint32_t child = s.node(attrs, level == 14 ? 0 : 2);
        s.set_child(parent, 0, child);
        s.set_child(parent, 1, child);
        parent = child;
    }
    s.set_root(top);
    const SkinFile checked(ByteBuffer(s.bytes.data(), static_cast<int>(s.bytes.size())));
    // The reader has to accept this file. Otherwise the dump could fail for being invalid and the
    // limit on expansion would go untested.
    ASSERT_TRUE(checked.ok()) << checked.error();
    write_file(dir / "bomb.skin", s.str());
    const ToolRun r = run("dump " + (dir / "bomb.skin").string());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("cannot dump: the skin expands to more than"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

// A source text, the line its error must name, counted from 1, and a part of the expected message.
// An empty message accepts any wording.
struct BadSource {
    const char* text;
    int line;
    const char* message;
};

class SkincSource : public testing::TestWithParam<BadSource> {};

TEST_P(SkincSource, NamesTheLine) {
    try {
        // Any of the three steps may find the fault. All must report it as a SourceError, since
        // another exception type is not caught here and fails the test.
        SourceSkin skin = parse_source(GetParam().text);
        complete_tables(skin);
        write_binary(skin);
        FAIL() << "accepted";
    } catch (const SourceError& e) {
        EXPECT_EQ(e.line, GetParam().line) << e.what();
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, SkincSource,
    testing::Values(BadSource{"nodes:\n  A:\n    int:\n      x: seven\n", 4, "must be a number"},
                    BadSource{"nodes:\n  A:\n    int:\n      x: 4294967296\n", 4, "outside"},
                    BadSource{"nodes:\n  A:\n    point:\n      p: [1]\n", 4, "list of 2 numbers"},
                    BadSource{"nodes:\n  A:\n    point:\n      p: [1, 40000]\n", 4, "outside"},
                    BadSource{"nodes:\n  A:\n    colour:\n      c: [1, 2, 3]\n", 3, "unknown node key"},
                    BadSource{"nodes:\n  A:\n    color:\n      c: [1, 2, 300]\n", 4, "outside"},
                    BadSource{"nodes:\n  A:\n    id: x\n    string:\n      id: y\n", 5, "given twice"},
                    BadSource{"nodes:\n  A:\n    children:\n      - picture:\n          p: {x: [0, 0, 1, 1]}\n", 5,
                              "must name its art"},
                    BadSource{"nodes:\n  A: {}\n  A: {}\n", 3, "given twice"},
                    BadSource{"nodes:\n  A:\n    int: {a: 1\n", 4, ""},
                    BadSource{"skin:\n  A: {}\n", 1, "unknown top-level key"},
                    BadSource{"nodes:\n  A:\n    children: {}\n", 3, "must be a list"},
                    BadSource{"strings: [\"a\\0b\"]\nnodes: {}\n", 1, "holds U+0000"},
                    BadSource{"nodes:\n  A:\n    string:\n      s: a\xFF\n", 4, "is not valid UTF-8"},
                    BadSource{"nodes:\n  A:\n    picture:\n      p: \"x\\0\"\n", 4, "holds U+0000"}));

TEST_F(Skinc, AWholePictureTakesTheArtSize) {
    fs::copy_file(fs::path(TEST_SKIN_SOURCE) / "button.png", dir / "button.png");
    write_file(dir / "whole.yaml", "nodes:\n  N:\n    picture:\n      face: button\n");
    const ToolRun r = run("compile " + (dir / "whole.yaml").string() + " " + (dir / "whole.skin").string());
    ASSERT_EQ(r.status, 0) << r.err;
    const ToolRun d = run("dump " + (dir / "whole.skin").string());
    EXPECT_NE(d.out.find("face: {file: whole_button, x: [0, 0, 24, 24], y: [0, 0, 12, 12]}"), std::string::npos) << d.out;
    EXPECT_TRUE(fs::exists(dir / "whole_button.bmp"));
}

TEST_F(Skinc, CompileErrorsNameTheSourceLine) {
    write_file(dir / "bad.yaml", "nodes:\n  A:\n    picture:\n      p: nowhere\n");
    const ToolRun r = run("compile " + (dir / "bad.yaml").string() + " " + (dir / "out.skin").string());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("bad.yaml:4: error: picture \"nowhere\" has no art"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.skin"));
    // A picture's name also becomes the name of a file beside the skin, so one that leads to
    // another folder is refused.
    write_file(dir / "sly.yaml", "pictures: [\"../escape\"]\nnodes: {}\n");
    const ToolRun sly = run("compile " + (dir / "sly.yaml").string() + " " + (dir / "out.skin").string());
    EXPECT_NE(sly.status, 0);
    EXPECT_NE(sly.err.find("sly.yaml:1: error: picture name"), std::string::npos) << sly.err;
}

}  // namespace

namespace {

// Bytes of the skin compiled from the source skin.
std::vector<std::uint8_t> binary_of(SourceSkin skin) {
    // The skin was taken by value, so completing its tables leaves the caller's copy as it was.
    complete_tables(skin);
    return write_binary(skin);
}

TEST(SkincText, EveryTextSurvivesADumpAndACompile) {
    // Texts that YAML would read differently without quotes or escapes: words and numbers of other
    // types, comment and list signs, outer spaces, control characters and Unicode line separators.
    // The list also has a character beyond 16 bits, which needs two UTF-16 units.
    const std::string texts[] = {"",
                                 "plain",
                                 "true",
                                 "Null",
                                 "-1",
                                 "0x10",
                                 "#x",
                                 " lead",
                                 "trail ",
                                 "a: b",
                                 "[list]",
                                 "\"q\"",
                                 "back\\",
                                 "\x01\x1F\x7F",
                                 "tab\tline\n",
                                 "\xC3\xA9",
                                 "\xC2\x85next",
                                 "\xE2\x80\xA8",
                                 "\xE2\x80\xA9",
                                 "\xC2\xA0",
                                 "\xF0\x9F\x98\x80",
                                 "\xEF\xBB\xBF"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        SourceSkin skin;
        SourceNode node;
        // The same text is tried as a node name, an attribute name and a value. The prefixes keep
        // both names from being empty, while the value is used bare.
        node.name = "N" + text;
        Attribute a;
        a.kind = Kind::String;
        a.name = "s" + text;
        a.text = text;
        node.attributes.push_back(a);
        skin.nodes.push_back(node);
        const std::vector<std::uint8_t> bytes = binary_of(skin);
        const SkinFile file(ByteBuffer(bytes.data(), static_cast<int>(bytes.size())));
        ASSERT_TRUE(file.ok()) << file.error();
        const std::string dumped = format_source(read_binary(file));
        // Comparing bytes shows a change in any of the three places, even one that would look the
        // same when printed.
        EXPECT_EQ(binary_of(parse_source(dumped)), bytes) << dumped;
    }
}

}  // namespace
