#include "framework/skin/properties.h"

#include <gtest/gtest.h>

#include "framework/skin/listeners.h"
#include "tests/skin/skin_fixture.h"

namespace {

using PropertiesTest = SkinFixture;

TEST_F(PropertiesTest, ScaleShiftFollowsTheScreenDensity) {
    struct Case {
        int dpi;
        std::int32_t shift;
    };
    // The pairs sit on both sides of each threshold: 191 gives 0 and 192 gives 1, 383 gives 1 and
    // 384 gives 2. The value 600 shows that the shift does not grow further there.
    for (const Case c : {Case{96, 0}, Case{191, 0}, Case{192, 1}, Case{383, 1}, Case{384, 2}, Case{600, 2}}) {
        ASSERT_TRUE(load_test_skin(c.dpi));
        EXPECT_EQ(properties_.scale_shift(), c.shift) << c.dpi;
        // The node is looked up again after each load, because the load replaces the skin it came
        // from.
        const SkinNode form = node(u"FormTest");
        // The stored size is 240 by 320, so a shift of 1 gives 480 by 640 and a shift of 2 gives
        // 960 by 1280.
        EXPECT_EQ(properties_.point_attribute(form, u"design_size", {7, 9}), (Point{240 << c.shift, 320 << c.shift}));
        EXPECT_EQ(properties_.point_attribute(form, u"border_min", {7, -9}), (Point{7, -9})) << "default unshifted";
        const SkinNode title = properties_.child(form, 1);
        // The density goes into the font's scale, 1, 2 or 4, and the nominal size stays 12;
        // applying the shift to both would enlarge the text twice.
        EXPECT_EQ(properties_.font_attribute(title, u"font", FontHandle())->desc.scale, 1 << c.shift);
        EXPECT_EQ(properties_.font_attribute(title, u"font", FontHandle())->desc.size, 12);
    }
}

TEST_F(PropertiesTest, GettersReadEachKindAndFallBackOnAbsentOnes) {
    ASSERT_TRUE(load_test_skin(192));
    const SkinNode form = node(u"FormTest");
    EXPECT_EQ(properties_.string_attribute(form, u"id", u"x"), u"FormTest");
    EXPECT_EQ(properties_.string_attribute(form, u"Id", u"x"), u"x") << "names are case-sensitive";
    EXPECT_EQ(properties_.int_attribute(form, u"cache", 42), 42) << "no integer range at all";
    const SkinNode plain = node(u"Plain");
    EXPECT_EQ(properties_.int_attribute(plain, u"cache", 0), 1);
    // The stored -1 differs from the fallback 0, which shows that a negative value is returned as
    // data and not taken for an absent one.
    EXPECT_EQ(properties_.int_attribute(plain, u"cache_alpha", 0), -1);
    // A name that is merely the beginning of an existing one must not match it.
    EXPECT_EQ(properties_.int_attribute(plain, u"cach", 5), 5);

    const SkinNode background = properties_.child(form, 0);
    EXPECT_EQ(properties_.color_attribute(background, u"color", Rgba{1, 2, 3, 4}), (Rgba{0, 0, 128, 255}));
    EXPECT_EQ(properties_.color_attribute(background, u"Color", Rgba{1, 2, 3, 4}), (Rgba{1, 2, 3, 4}));

    const SkinNode button = properties_.child(form, 3);
    const SkinNode pressed = properties_.child(button, 1);
    const Picture p = properties_.picture_attribute(pressed, u"src", Picture());
    // The points come back already shifted, while the bitmap keeps its own size. With a shift of
    // 1, the bitmap of 24 by 12 covers 48 by 24, so p3 is its far corner and the pressed picture
    // starts halfway across, at 24.
    EXPECT_EQ(p.p0, (Point{24, 0}));
    EXPECT_EQ(p.p1, (Point{28, 4}));
    EXPECT_EQ(p.p3, (Point{48, 24}));
    EXPECT_EQ(p.shift, 1);
    EXPECT_FALSE(p.flag);
    EXPECT_EQ(p.bitmap.get()->size(), (Point{24, 12})) << "the art's own size";
    const Picture normal = properties_.picture_attribute(properties_.child(button, 0), u"src", Picture());
    EXPECT_TRUE(normal.bitmap == p.bitmap) << "pictures share the table's bitmap";
    // The button node has no src of its own; its child nodes carry the pictures, so the fallback
    // is returned whole.
    const Picture fallback = properties_.picture_attribute(button, u"src", default_picture());
    EXPECT_TRUE(fallback == default_picture());
}

TEST_F(PropertiesTest, AFailedLoadKeepsTheCurrentSkin) {
    ASSERT_TRUE(load_test_skin());
    SkinBytes foreign = foreign_skin();
    SkinBytes corrupt = foreign;
    // The damage is made on a copy, because the intact bytes are loaded at the end of the test.
    corrupt.put32(foreign.get32(72) + 4, foreign.get32(72));  // a cycle in the tree
    SkinBytes short_file;
    short_file.bytes.resize(91);
    SkinBytes wrong_magic;
    wrong_magic.put16(0, 0x0422);
    // After each refusal the old path and the old nodes must still be there, and Alpha, a node of
    // the foreign skin, must not show up from a half-finished load.
    for (const SkinBytes* bad : {&corrupt, &short_file, &wrong_magic}) {
        EXPECT_FALSE(load_bytes(*bad));
        EXPECT_EQ(properties_.skin_path(), u"\\Skins\\default.skin");
        EXPECT_TRUE(properties_.find_named_node(u"FormTest"));
        EXPECT_FALSE(properties_.find_named_node(u"Alpha"));
    }
    EXPECT_FALSE(properties_.load_skin(u"\\Skins\\missing.skin", screen_at(96)));
    EXPECT_TRUE(properties_.find_named_node(u"FormTest"));
    // The undamaged bytes load, so the refusal of the corrupt copy was due to its changed link and
    // not to the skin it was made from.
    EXPECT_TRUE(load_bytes(foreign));
    EXPECT_EQ(properties_.skin_path(), u"\\Skins\\made.skin");
    EXPECT_FALSE(properties_.find_named_node(u"FormTest"));
}

TEST_F(PropertiesTest, AHugeFileIsRefusedWithoutBeingRead) {
    ASSERT_TRUE(load_test_skin());
    // A sparse gigabyte: reading it whole would take a gigabyte of memory.
    ASSERT_TRUE(device_.write_file(u"\\Skins\\huge.skin", ""));
    // Shifting 1 left by 30 gives 1073741824 bytes, the number expected in the log message below.
    std::filesystem::resize_file(device_.host_path(u"\\Skins\\huge.skin"), std::uintmax_t{1} << 30);
    // The capture has to start before the load whose message it is meant to hold.
    LogCapture capture(device_);
    EXPECT_FALSE(properties_.load_skin(u"\\Skins\\huge.skin", screen_at(96)));
    EXPECT_EQ(properties_.skin_path(), u"\\Skins\\default.skin");
    EXPECT_TRUE(properties_.find_named_node(u"FormTest"));
    const std::string text = capture.text();
    EXPECT_NE(text.find("Error: skin [\\Skins\\huge.skin] refused: file of 1073741824 bytes is too large for a skin\n"),
              std::string::npos)
        << text;
}

TEST_F(PropertiesTest, AMissingPictureCostsOnlyThatPicture) {
    ASSERT_TRUE(load_bytes(foreign_skin(), 192));  // its art.bmp does not exist
    const SkinNode beta = node(u"Beta");
    const Picture p = properties_.picture_attribute(beta, u"picture", Picture());
    // A bitmap of 1 by 1 takes the place of the missing art, and the picture's points and flag
    // still come from the skin.
    EXPECT_EQ(p.bitmap.get()->size(), (Point{1, 1}));
    EXPECT_EQ(p.p1, (Point{2, 2}));
    EXPECT_TRUE(p.flag);
    const SkinNode leaf = properties_.child(node(u"Gamma"), 0);
    EXPECT_EQ(properties_.color_attribute(leaf, u"color", Rgba{}), (Rgba{1, 2, 3, 255}))
        << "the fourth byte is not alpha";
    EXPECT_EQ(properties_.string_attribute(leaf, u"text", u""), u"Hello");
    // The coordinates are signed, and a negative one keeps its sign when the shift of 1 is
    // applied.
    EXPECT_EQ(properties_.point_attribute(node(u"Gamma"), u"design_size", {}), (Point{20, -40}));
}

TEST_F(PropertiesTest, AHeaderOnlySkinHasNoNodes) {
    // A skin with no nodes is valid and loads; looking up any name in it, even an empty one, finds
    // nothing.
    ASSERT_TRUE(load_bytes(SkinBytes()));
    EXPECT_FALSE(properties_.find_named_node(u"FormTest"));
    EXPECT_FALSE(properties_.find_named_node(u""));
}

TEST_F(PropertiesTest, LoadsLogTheirSteps) {
    LogCapture capture(device_);
    ASSERT_TRUE(load_test_skin());
    SkinBytes corrupt;
    corrupt.put32(72, 4);
    EXPECT_FALSE(load_bytes(corrupt));
    EXPECT_TRUE(load_bytes(foreign_skin()));
    properties_.send_reload_skin();
    const std::string text = capture.text();
    for (const char* line :
         {"Properties::load_skin 1\nsizeof(Node*4)=8\nsizeof(IntegerNode*4)=32\n", "PictureNode::Size=20\n",
          "PropertiesImpl::PropertiesImpl picture load time=", " {default_panel}\n",
          "PropertiesImpl::PropertiesImpl fonts create time=", "Properties::load_skin 2\nProperties::load_skin 3\n",
          "Error: skin [\\Skins\\made.skin] refused: ", "is not 16bit bitmap",
          "PropertiesImpl::send_reload_skin the rest time="})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// The base constructor subscribes the object and its destruction removes it, so its lifetime
// decides whether it is told about a reload.
class Recorder : public SkinListener {
public:
    Recorder(Properties& p, std::vector<int>& log, int tag) : SkinListener(p), log_(log), tag_(tag) {}
    void reload_skin(Properties& p) override {
        EXPECT_EQ(&p, properties);
        log_.push_back(tag_);
    }

private:
    // This refers to the test's own vector, which is declared before the recorders and is
    // therefore destroyed after them.
    std::vector<int>& log_;
    int tag_;
};

TEST_F(PropertiesTest, ListenersAreToldInSubscriptionOrderOnce) {
    std::vector<int> told;
    // The first recorder is held by a pointer so that it can be destroyed in the middle of the
    // test while the other two stay subscribed.
    auto first = std::make_unique<Recorder>(properties_, told, 1);
    Recorder second(properties_, told, 2);
    Recorder third(properties_, told, 3);
    properties_.send_reload_skin();
    EXPECT_EQ(told, (std::vector<int>{1, 2, 3}));
    first.reset();
    // Clearing the record separates the two rounds; the second must show 2 and 3 in their old
    // order, with no gap or repeat left by the removal.
    told.clear();
    properties_.send_reload_skin();
    EXPECT_EQ(told, (std::vector<int>{2, 3}));
    EXPECT_EQ(properties_.skin_listeners().size(), 2u);
}

}  // namespace
