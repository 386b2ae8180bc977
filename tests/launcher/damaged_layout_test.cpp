// A damaged page layout file: the home form goes on with the records it could read, and the file
// as it was stays beside the rewritten one, with a log line that says what was kept and why.
#include <filesystem>

#include "launcher/page_layout.h"
#include "tests/launcher/shell_fixture.h"

namespace {

const std::string PLUS = record(0, u"plus");
const std::string SOUND = le32(5) + PLUS + record(0, u"phone") + record(0, u"sms") + record(0, u"task") +
                          record(0, u"camera");
// The length byte of the third record's kind, "sms".
constexpr std::size_t SMS_LENGTH = 4 + 14 + 16 + 4;

std::string flipped(std::string bytes, std::size_t at, char value) {
    bytes[at] = value;
    return bytes;
}

std::string garbage(int size) {
    std::string bytes;
    unsigned state = 12345;
    for (int i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes.push_back(static_cast<char>(state >> 16));
    }
    return bytes;
}

class DamagedLayoutTest : public ShellTest {
protected:
    std::u16string pages() const { return expand_path(u"%app_path%") + u"\\pages.db"; }
    std::u16string copy() const { return pages() + u".damaged"; }
    bool copy_exists() const { return std::filesystem::exists(device_.host_path(copy())); }
    // Starts the home form on the file and ends it, as a start and an end of the shell do.
    std::vector<std::u16string> start_on(const std::string& bytes) {
        EXPECT_TRUE(device_.write_file(pages(), bytes));
        log_seen_ = log_text().size();
        build();
        std::vector<std::u16string> kinds;
        for (int i = 0; i < form_->page()->icon_count(0); ++i)
            kinds.emplace_back(form_->page()->icon_at(0, i)->kind());
        form_.reset();
        return kinds;
    }
    // The log lines of the last start that tell of a damaged file.
    std::vector<std::string> damage_lines() const {
        std::vector<std::string> lines;
        std::istringstream in(log_text().substr(log_seen_));
        for (std::string line; std::getline(in, line);)
            if (line.find(" is damaged ") != std::string::npos)
                lines.push_back(line);
        return lines;
    }
    std::size_t log_seen_ = 0;
};

TEST_F(DamagedLayoutTest, SoundFilesLeaveNoCopy) {
    const std::string sound[] = {SOUND, le32(0), le32(2) + record(0, u"camera") + record(3, u"plus")};
    for (const std::string& bytes : sound) {
        start_on(bytes);
        EXPECT_TRUE(damage_lines().empty());
        EXPECT_FALSE(copy_exists());
    }
}

TEST_F(DamagedLayoutTest, ADamagedFileIsKeptBesideTheRecordsThatCouldBeRead) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;  // null: not compared
        int kept;
        std::vector<std::u16string> kinds;  // page 0 afterwards, "task" added when it was lost
    };
    const Case cases[] = {
        {"a flipped length byte", flipped(SOUND, SMS_LENGTH, '\x43'), "it ends inside record 3 of 5", 2,
         {u"plus", u"phone", u"task"}},
        {"a count cut short", std::string("\x05\x00", 2), "it ends inside its record count", 0, {u"plus", u"task"}},
        {"bytes after the last record", SOUND + "abc", "3 bytes after its last record", 5,
         {u"plus", u"phone", u"sms", u"task", u"camera"}},
        {"a page out of bounds", le32(2) + PLUS + record(400, u"camera"), "1 record for a page out of bounds", 1,
         {u"plus", u"task"}},
        {"kinds the page cannot use",
         le32(4) + PLUS + record(0, u"weather") + record(0, u"contact", u"abc") + record(0, u"camera"),
         "2 records the page cannot use", 2, {u"plus", u"camera", u"task"}},
        {"garbage", garbage(300), nullptr, 0, {}},
    };
    ASSERT_TRUE(device_.write_file(copy(), "an older copy"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::u16string> kinds = start_on(c.bytes);
        if (!c.kinds.empty()) {
            EXPECT_EQ(kinds, c.kinds);
        }
        // One copy, the latest damaged file byte for byte.
        EXPECT_EQ(device_.read_file(copy()), c.bytes);
        const std::vector<std::string> lines = damage_lines();
        ASSERT_EQ(lines.size(), 1u);
        if (c.reason != nullptr) {
            EXPECT_EQ(lines[0], std::string("fill_page %app_path%/pages.db is damaged (") + c.reason +
                                    "); the page goes on with the " + std::to_string(c.kept) +
                                    (c.kept == 1 ? " record" : " records") +
                                    " that could be read, and the file as it was is kept as "
                                    "%app_path%/pages.db.damaged");
        }
        // The rewritten file is sound: the next start finds no damage.
        start_on(device_.read_file(pages()));
        EXPECT_TRUE(damage_lines().empty());
    }
}

TEST_F(DamagedLayoutTest, ADamagedFileThatCannotBeCopiedIsNotWrittenOver) {
    // The copy's name is taken by a folder that holds a file.
    ASSERT_TRUE(device_.write_file(copy() + u"\\inside", "x"));
    const std::string damaged = flipped(SOUND, SMS_LENGTH, '\x43');
    EXPECT_EQ(start_on(damaged), (std::vector<std::u16string>{u"plus", u"phone", u"task"}));
    EXPECT_EQ(device_.read_file(pages()), damaged);
    const std::vector<std::string> lines = damage_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot be copied"), std::string::npos) << lines[0];
}

}  // namespace
