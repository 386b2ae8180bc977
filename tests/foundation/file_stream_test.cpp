/*
 * Opens FileStream in its modes 0 to 3 on device files and checks reading, writing, the shared
 * position and who may open a file at the same time. In these tests mode 0 reads, 1 creates or
 * empties, 2 appends or creates, and 3 both reads and writes. A stream lets go of its file when it
 * is destroyed, so inner blocks end each stream before the file is opened again or its bytes are
 * checked.
 */
#include "foundation/file_stream.h"

#include <string>

#include "tests/foundation/device_fixture.h"

namespace {

using FileStreamTest = DeviceTest;

// Rewinds first, so the result does not depend on the current position, and leaves the position
// after the last byte read. The string is cut to the count that read returns.
std::string read_all(FileStream& file) {
    std::string text(static_cast<std::size_t>(file.size()), '\0');
    file.seek(0);
    text.resize(static_cast<std::size_t>(file.read(text.data(), static_cast<int>(text.size()))));
    return text;
}

TEST_F(FileStreamTest, MissingFileReadsAsClosedAndEmpty) {
    // A stream that failed to open can still be called: each call answers 0 or false.
    FileStream file(u"/Temp/missing.bin", 0);
    char buffer[4];
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(file.read(buffer, 4), 0);
    EXPECT_EQ(file.write("ab", 2), 0);
    EXPECT_EQ(file.size(), 0);
    EXPECT_FALSE(file.seek(0));
    EXPECT_EQ(file.tell(), 0);
    EXPECT_EQ(file.skip(3), 0);
    EXPECT_FALSE(file.flush());
}

TEST_F(FileStreamTest, ModesCreateTruncateAppend) {
    put_host_file("Temp/data.txt", "hello");
    {
        FileStream append(u"/temp/DATA.TXT", 2);  // names match without regard to case
        ASSERT_TRUE(append.is_open());
        EXPECT_EQ(append.write(" world", 6), 6);
    }
    EXPECT_EQ(host_bytes("Temp/data.txt").size(), 11u);
    {
        FileStream reader(u"/Temp/data.txt", 0);
        EXPECT_EQ(read_all(reader), "hello world");
    }
    {
        FileStream create(u"/Temp/data.txt", 1);
        ASSERT_TRUE(create.is_open());
        EXPECT_EQ(create.size(), 0);
    }
    EXPECT_TRUE(host_bytes("Temp/data.txt").empty());
    {
        FileStream fresh(u"/Temp/new.txt", 2);
        ASSERT_TRUE(fresh.is_open());
        EXPECT_EQ(fresh.write("x", 1), 1);
    }
    EXPECT_EQ(host_bytes("Temp/new.txt").size(), 1u);
    // Mode 1 creates a file but not the folder it should be in.
    FileStream missing_folder(u"/NoSuchFolder/a.txt", 1);
    EXPECT_FALSE(missing_folder.is_open());
}

TEST_F(FileStreamTest, BothSidesShareOnePosition) {
    FileStream file(u"/Temp/rw.bin", 3);
    ASSERT_TRUE(file.is_open());
    EXPECT_EQ(file.write("abcdef", 6), 6);
    EXPECT_EQ(file.tell(), 6);
    EXPECT_TRUE(file.seek(1));
    char two[2];
    EXPECT_EQ(file.read(two, 2), 2);
    EXPECT_EQ(std::string(two, 2), "bc");
    // Seek to 1 and a read of two bytes leave the position at 3, so X replaces d and the position
    // becomes 4.
    EXPECT_EQ(file.write("X", 1), 1);
    EXPECT_EQ(file.skip(0), 0);
    EXPECT_EQ(file.tell(), 4);
    // From 4 back to 2, then on to 12, six bytes past the end. Moving there does not lengthen the
    // file: read_all still finds six bytes.
    EXPECT_EQ(file.skip(-2), -2);
    EXPECT_EQ(file.skip(10), 10);  // past the end: moves there
    EXPECT_EQ(file.tell(), 12);
    EXPECT_EQ(read_all(file), "abcXef");
}

TEST_F(FileStreamTest, OnlyReadersShareAFile) {
    put_host_file("Temp/shared.txt", "abc");
    struct Case {
        int first, second;
        bool both;
    };
    const Case cases[] = {{0, 0, true}, {0, 3, false}, {3, 0, false}, {1, 0, false}, {0, 2, false}, {2, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        // The first stream stays open while the second tries; both end with the round, so the next
        // pair starts with the file free.
        FileStream first(u"/Temp/shared.txt", c.first);
        ASSERT_TRUE(first.is_open());
        FileStream second(u"/Temp/shared.txt", c.second);
        EXPECT_EQ(second.is_open(), c.both);
    }
}

}  // namespace
