/*
 * Checks write_whole_file and read_whole_file, which replace or load a file as one unit. The
 * writer hands a ByteWriter to the caller's fill function, and the content takes the target's name
 * only once the fill has succeeded, so a reader finds the old or the new file and no mixture. The
 * reader fills a ByteBuffer and tells ok, missing and unreadable apart. After the writes the tests
 * also list the folder, because temporary files must not stay behind.
 */
#include "foundation/archive.h"
#include "foundation/file_stream.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/foundation/device_fixture.h"

namespace {

using WholeFileTest = DeviceTest;

// The two parts must be read back in this order. The && stops at the first failed write and passes
// the failure on.
bool write_record(ByteWriter& writer) { return write_int(writer, 4, 4) && write_wstring(writer, u"page"); }

// The names in a host folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so sorting is needed before lists can be compared.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(WholeFileTest, WrittenRecordsReadBack) {
    ASSERT_TRUE(write_whole_file(u"/Temp/pages.db", write_record));
    ByteBuffer buffer;
    ASSERT_EQ(read_whole_file(u"/Temp/pages.db", buffer), FileRead::ok);
    MemoryReader reader(buffer);
    int count = 0;
    std::u16string name;
    EXPECT_TRUE(read_int(reader, count, 4));
    EXPECT_TRUE(read_wstring(reader, name));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(name, u"page");
    EXPECT_FALSE(std::filesystem::exists(host("Temp/pages.db.tmp")));
}

TEST_F(WholeFileTest, ReplacesTheFileBesideTheProgram) {
    put_host_file("Program Files/Brisavel/pages.db", "old");
    ASSERT_TRUE(write_whole_file(u"%app_path%/pages.db", write_record));
    // Four bytes for the number, one for the length and eight for the four characters of "page",
    // 13 in all.
    EXPECT_EQ(host_bytes("Program Files/Brisavel/pages.db").size(), 4u + 1u + 8u);
    ByteBuffer buffer;
    // The name in another case finds the same file.
    EXPECT_EQ(read_whole_file(u"%app_path%/PAGES.DB", buffer), FileRead::ok);
    EXPECT_EQ(buffer.size(), 13);
}

TEST_F(WholeFileTest, LargeContentGoesThroughWholeBlocks) {
    // 10000 characters of two bytes make 20000 bytes. The length no longer fits in one byte, so
    // the prefix grows to three.
    const std::u16string text(10000, u'\u0444');
    ASSERT_TRUE(write_whole_file(u"/Temp/big.db", [&](ByteWriter& w) { return write_wstring(w, text); }));
    EXPECT_EQ(host_bytes("Temp/big.db").size(), 3u + 20000u);  // FE and a two-byte length
}

TEST_F(WholeFileTest, FailedFillKeepsTheOldFile) {
    put_host_file("Temp/pages.db", "old content");
    // The fill writes four bytes and then reports failure, so there is content to throw away and
    // the target must not change.
    EXPECT_FALSE(write_whole_file(u"/Temp/pages.db", [](ByteWriter& w) { return write_int(w, 1, 4) && false; }));
    const std::vector<unsigned char> bytes = host_bytes("Temp/pages.db");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old content");
    EXPECT_FALSE(std::filesystem::exists(host("Temp/pages.db.tmp")));
    EXPECT_EQ(names_in(host("Temp")), std::vector<std::string>{"pages.db"});
}

// A writer that dies before its rename leaves its temporary file; the next writer of the same
// file removes it, and nothing that merely looks alike.
TEST_F(WholeFileTest, LeftoversOfDeadWritersAreRemoved) {
    // Only the first two names have the form of the target's name, two numbers joined by a dash,
    // and .tmp; case does not matter. Those two go and the other five stay, among them the
    // leftover of other.db.
    for (const char* name : {"pages.db.123-4.tmp", "PAGES.DB.9-10.tmp", "pages.db.tmp", "pages.db.x-1.tmp",
                             "pages.db.1-2.bak", "pages.db.old.5-6.tmp", "other.db.1-1.tmp"})
        put_host_file(std::string("Temp/") + name, "left over");
    ASSERT_TRUE(write_whole_file(u"/Temp/pages.db", write_record));
    EXPECT_EQ(names_in(host("Temp")),
              (std::vector<std::string>{"other.db.1-1.tmp", "pages.db", "pages.db.1-2.bak", "pages.db.old.5-6.tmp",
                                        "pages.db.tmp", "pages.db.x-1.tmp"}));
}

// Threads of one process writing one file, one of them giving up half way through every write:
// the file always holds one whole write of the other.
TEST_F(WholeFileTest, WritersOfOneFileWaitForEachOther) {
    const std::u16string good(3000, u'g');
    std::atomic<bool> stop = false;
    std::atomic<int> failures = 0;
    std::thread failing([&] {
        while (!stop)
            if (write_whole_file(u"/Temp/pages.db", [](ByteWriter& w) { return write_wstring(w, u"half") && false; }))
                ++failures;
    });
    std::thread writing([&] {
        while (!stop)
            if (!write_whole_file(u"/Temp/pages.db", [&](ByteWriter& w) { return write_wstring(w, good); }))
                ++failures;
    });
    for (int i = 0; i < 300; ++i) {
        ByteBuffer buffer;
        const FileRead read = read_whole_file(u"/Temp/pages.db", buffer);
        // Until the first good write has landed there is no file, which is no error. Unreadable is
        // one: the readers must not be locked out by the writers.
        if (read == FileRead::missing)
            continue;
        ASSERT_EQ(read, FileRead::ok);
        MemoryReader reader(buffer);
        std::u16string text;
        ASSERT_TRUE(read_wstring(reader, text));
        ASSERT_EQ(text, good);
        // The buffer ends right after the text, so nothing of another write is left behind it.
        ASSERT_EQ(reader.tell(), buffer.size());
    }
    // Both threads must be finished before the folder is listed, or a temporary file still in use
    // could appear in it.
    stop = true;
    failing.join();
    writing.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(names_in(host("Temp")), std::vector<std::string>{"pages.db"});
}

TEST_F(WholeFileTest, UnreadableFileIsNeverReplaced) {
    put_host_file("Temp/pages.db", "keep me");
    FileStream holder(u"/Temp/pages.db", 3);  // open for writing: nobody else can open it
    ASSERT_TRUE(holder.is_open());
    ByteBuffer buffer;
    EXPECT_EQ(read_whole_file(u"/Temp/pages.db", buffer), FileRead::unreadable);
    // A file that exists but cannot be read is left alone; the write fails and the old bytes
    // remain.
    EXPECT_FALSE(write_whole_file(u"/Temp/pages.db", write_record));
    const std::vector<unsigned char> bytes = host_bytes("Temp/pages.db");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "keep me");
}

TEST_F(WholeFileTest, MissingFileIsToldApart) {
    ByteBuffer buffer;
    // Missing is a result of its own, so a caller can tell a first start from a file that is there
    // but locked.
    EXPECT_EQ(read_whole_file(u"/Temp/none.db", buffer), FileRead::missing);
    // The write does not create the missing folder; it fails.
    EXPECT_FALSE(write_whole_file(u"/NoSuchFolder/pages.db", write_record));
}

}  // namespace
