#include "device/phoneprog/page_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_device.h"

namespace {

using Kind = PageBlock::Kind;

TEST(PageText, TagsAreLeftOutAndBlocksKept) {
    struct Case {
        const char* name;
        std::string html;
        std::vector<PageBlock> blocks;
    };
    const std::vector<Case> cases = {
        {"head, title and script hidden",
         "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Hidden</title><style>p{}</style></head>"
         "<body><script>var x = '<p>';</script><p>Shown</p></body></html>",
         {{Kind::paragraph, u"Shown"}}},
        {"headings, paragraphs and items",
         "<h1>Title</h1><p>One\n  two <b>bold</b>.</p><h2 id=x>Part</h2><ul><li>First</li>\n<li>Second</li></ul>",
         {{Kind::heading, u"Title"},
          {Kind::paragraph, u"One two bold."},
          {Kind::subheading, u"Part"},
          {Kind::item, u"First"},
          {Kind::item, u"Second"}}},
        {"text between blocks and line breaks",
         "before<div>in</div>after<br/>next<p></p><p>   </p>",
         {{Kind::paragraph, u"before"}, {Kind::paragraph, u"in"}, {Kind::paragraph, u"after"}, {Kind::paragraph, u"next"}}},
        {"entities", "<p>a &amp; b &lt;c&gt; &quot;d&quot;&nbsp;&#65;&#x42;&#x1F600; &bogus; & e &#0;</p>",
         {{Kind::paragraph, u"a & b <c> \"d\" AB\U0001F600 &bogus; & e \uFFFD"}}},
        {"a lone angle bracket is text", "<p>1 < 2 and 3 <4</p>", {{Kind::paragraph, u"1 < 2 and 3 <4"}}},
        {"comments", "<p>a<!-- <p>hidden</p> -->b</p><!-- unterminated <p>c</p>", {{Kind::paragraph, u"ab"}}},
        {"a tag left open drops the rest", "<p>kept</p><p class=\"x", {{Kind::paragraph, u"kept"}}},
        {"bad bytes read as replacement characters", "<p>a\xFF\xC3(b</p>", {{Kind::paragraph, u"a\uFFFD\uFFFD(b"}}},
        {"closing tags without opening ones", "</title></head></p>text</h1>", {{Kind::paragraph, u"text"}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(page_blocks(c.html), c.blocks) << c.name;
}

TEST(PageText, OnlyALocalPageFileIsAPage) {
    struct Case {
        std::u16string line;
        std::optional<std::u16string> path;
    };
    const std::vector<Case> cases = {
        {u"\\Program Files\\Brisavel\\help_english.htm", u"\\Program Files\\Brisavel\\help_english.htm"},
        {u"  \"\\My Documents\\Page.HTML\" ", u"\\My Documents\\Page.HTML"},
        {u"\\Temp\\a.htm ", u"\\Temp\\a.htm"},
        {u"http://example.com/index.htm", std::nullopt},
        {u"file://\\Temp\\a.htm", std::nullopt},
        {u"\\Temp\\a.txt", std::nullopt},
        {u"calendar", std::nullopt},
        {u"", std::nullopt},
        {u"\"\"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(local_page_path(c.line), c.path) << std::string(c.line.begin(), c.line.end());
}

TEST(PageText, PageFilesAreReadWithinTheirSizeLimit) {
    TempDevice device;
    ASSERT_TRUE(device.write_file(u"\\Temp\\page.htm", "<h1>Help</h1><p>Text</p>"));
    const auto page = read_page(u"\\temp\\PAGE.htm");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(*page, (std::vector<PageBlock>{{Kind::heading, u"Help"}, {Kind::paragraph, u"Text"}}));

    const std::string body = "<p>" + std::string(PAGE_MAX_BYTES - 7, 'x') + "</p>";
    ASSERT_TRUE(device.write_file(u"\\Temp\\largest.htm", body));
    const auto largest = read_page(u"\\Temp\\largest.htm");
    ASSERT_TRUE(largest.has_value());
    ASSERT_EQ(largest->size(), 1u);
    EXPECT_EQ((*largest)[0].text.size(), PAGE_MAX_BYTES - 7);

    ASSERT_TRUE(device.write_file(u"\\Temp\\large.htm", body + " "));
    EXPECT_FALSE(read_page(u"\\Temp\\large.htm").has_value()) << "a page over the limit";
    EXPECT_FALSE(read_page(u"\\Temp\\missing.htm").has_value());
    std::filesystem::create_directories(device.host_path(u"\\Temp\\folder.htm"));
    EXPECT_FALSE(read_page(u"\\Temp\\folder.htm").has_value());
    ASSERT_TRUE(device.write_file(u"\\Temp\\empty.htm", ""));
    EXPECT_EQ(read_page(u"\\Temp\\empty.htm"), std::vector<PageBlock>{});
}

}  // namespace
