#include "framework/graphics/bmp565.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "foundation/archive.h"
#include "framework/graphics/picture.h"
#include "platform/gdi/display_kit.h"
#include "tests/support/temp_device.h"

namespace {

// Stores the low byte first whatever the host's byte order; |b| must already reach at + 4.
// 0x80000000 becomes 00 00 00 80.
void put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// A BMP file of width x |height| with pixel (x, file row r) = r * 16 + x + 1, rows padded to 4
// bytes; its headers can be changed afterwards.
std::string bmp(int width, int height, int bits = 16, std::uint32_t offset = 54) {
    std::string b(offset, '\0');
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 10, offset);
    put32(b, 14, 40);
    put32(b, 18, static_cast<std::uint32_t>(width));
    put32(b, 22, static_cast<std::uint32_t>(height));
    b[26] = 1;
    b[28] = static_cast<char>(bits);
    put32(b, 30, 3);
    const int rows = height < 0 ? -height : height;
    // Rounds a row up to whole 32-bit words: 3 pixels are 48 bits, (48 + 31) / 32 = 2 words, 8
    // bytes. Width -3 gives -17 / 32 = 0, so its rows are empty. The 16 is fixed, so |bits|
    // changes the header only.
    const int row_size = (16 * width + 31) / 32 * 4;
    for (int r = 0; r < rows; ++r) {
        std::string row(row_size, '\0');
        for (int x = 0; x < width; ++x) {
            const int v = r * 16 + x + 1;
            row[2 * x] = static_cast<char>(v & 0xFF);
            row[2 * x + 1] = static_cast<char>(v >> 8);
        }
        b += row;
    }
    return b;
}

std::unique_ptr<Surface565> read(const std::string& bytes) {
    MemoryReader reader(ByteBuffer(bytes.data(), static_cast<int>(bytes.size())));
    return std::unique_ptr<Surface565>(read_bmp565(reader));
}

TEST(Bmp565, RowOrderAndPadding) {
    const std::string bottom_up = bmp(3, 2);
    EXPECT_EQ(bottom_up.size(), 54u + 2 * 8);  // a 3-pixel row takes 8 bytes
    auto s = read(bottom_up);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 3);
    EXPECT_EQ(s->height, 2);
    EXPECT_EQ(s->row(0)[0], 17);  // the last file row is row 0
    EXPECT_EQ(s->row(1)[2], 3);
    auto t = read(bmp(3, -2));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->row(0)[0], 1);  // the first file row is row 0
    EXPECT_EQ(t->row(1)[2], 19);
    // Pixels keep the key and the mark bit as the file holds them; the offset is honoured.
    std::string keyed = bmp(2, 1, 16, 70);
    // Bytes go in low first, so 1F F8 reads as 0xF81F. The second pixel was generated as 2, whose
    // high byte is already 0, so one changed byte makes 0x0020.
    keyed[70] = static_cast<char>(0x1F);
    keyed[71] = static_cast<char>(0xF8);
    keyed[72] = 0x20;
    auto k = read(keyed);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->row(0)[0], 0xF81F);
    EXPECT_EQ(k->row(0)[1], 0x0020);
}

TEST(Bmp565, RefusesWhatDoesNotHoldTogether) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string offset_inside_headers = bmp(2, 2);
    put32(offset_inside_headers, 10, 20);
    std::string huge_offset = bmp(2, 2);
    put32(huge_offset, 10, 0x80000000u);
    // The explicit lengths 4 and 8 keep the zero bytes in the replaced fields; a bare literal
    // would end at the first one. The huge area is 8192 x 8192.
    const Case cases[] = {
        {"24 bits", bmp(2, 2, 24)},
        {"zero width", bmp(0, 2)},
        {"negative width", bmp(-3, 2)},
        {"zero height", bmp(2, 0)},
        {"INT_MIN height", bmp(2, 0).replace(22, 4, std::string("\x00\x00\x00\x80", 4))},
        {"huge width", bmp(1, 1).replace(18, 4, std::string("\xFF\xFF\xFF\x7F", 4))},
        {"huge area", bmp(1, 1).replace(18, 8, std::string("\x00\x20\x00\x00\x00\x20\x00\x00", 8))},
        {"offset inside the headers", offset_inside_headers},
        {"offset past any file", huge_offset},
        {"empty file", ""},
        {"short header", bmp(2, 2).substr(0, 30)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.bytes), nullptr) << c.what;
    }
}

TEST(Bmp565, ShortFileGivesBlackRows) {
    // A negative height stores the top row first, so cutting the end of the file loses the bottom
    // rows.
    const std::string full = bmp(2, -3);
    auto s = read(full.substr(0, 54 + 4 + 2));  // one row and one pixel
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->row(0)[1], 2);
    EXPECT_EQ(s->row(1)[0], 17);
    EXPECT_EQ(s->row(1)[1], 0);
    EXPECT_EQ(s->row(2)[0], 0);
}

TEST(Bmp565, LoadGivesAPictureOrTheDefault) {
    TempDevice device;
    ASSERT_TRUE(device.write_file(u"\\skins\\bin\\frame.bmp", bmp(4, 2)));
    ASSERT_TRUE(device.write_file(u"\\skins\\bin\\deep.bmp", bmp(4, 2, 24)));
    const Picture frame = load_565(u"\\skins\\bin\\frame");
    ASSERT_NE(frame.bitmap, empty_bitmap());
    EXPECT_EQ(frame.p3, (Point{4, 2}));
    // The file is bottom-up, so row 1 is file row 0 and column 3 holds 0 * 16 + 3 + 1 = 4.
    EXPECT_EQ(frame.bitmap.surface()->row(1)[3], 4);
    EXPECT_EQ(load_565(u"\\skins\\bin\\deep"), Picture());
    EXPECT_EQ(load_565(u"\\skins\\bin\\missing"), Picture());
}

}  // namespace
