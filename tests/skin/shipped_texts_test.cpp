// The shipped language files and help pages tell the person what the shell does: drag mode ends
// on Enter and the arrow keys only, so its hint and the help name them.
#include <gtest/gtest.h>

#include <string>

#include "foundation/archive.h"
#include "framework/skin/language_table.h"
#include "platform/utf8.h"
#include "tests/skin/skin_fixture.h"

namespace {

const std::string LANG_DIR = std::string(ORV_SOURCE_DIR) + "/lang/";

struct Shipped {
    const char* language;
    const char* any_key;  // the words that promised any key
};

constexpr Shipped SHIPPED[] = {{"english", "any key"}, {"russian", "\xD0\xBB\xD1\x8E\xD0\xB1\xD1\x83\xD1\x8E"}};

TEST(ShippedTexts, TheDragHintAndTheHelpNameTheKeysThatEndDragMode) {
    for (const Shipped& s : SHIPPED) {
        SCOPED_TRACE(s.language);
        const std::string bytes = read_host_file(LANG_DIR + s.language + ".lng");
        LanguageTable table;
        MemoryReader reader(ByteBuffer(bytes.data(), static_cast<int>(bytes.size())));
        ASSERT_TRUE(table.load_from(reader, from_utf8(s.language)));
        const std::string hint = to_utf8(table.translate(u"FIRST_DRAG_TEXT"));
        EXPECT_NE(hint.find("Enter"), std::string::npos) << hint;
        EXPECT_EQ(hint.find(s.any_key), std::string::npos) << hint;
        const std::string help = read_host_file(LANG_DIR + "help_" + s.language + ".htm");
        EXPECT_NE(help.find("Enter"), std::string::npos);
        EXPECT_EQ(help.find(s.any_key), std::string::npos);
    }
}

}  // namespace
