// The icon cache: its index, its file and the reader that keeps every position valid.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/archive.h"
#include "services/icon_cache.h"
#include "tests/services/services_fixture.h"

namespace {

// Collects what is written; fails every write once limit bytes were taken.
class MemoryWriter : public ByteWriter {
public:
    // The default limit is never reached, so a plain MemoryWriter accepts everything.
    explicit MemoryWriter(std::size_t limit = SIZE_MAX) : limit_(limit) {}
    int write(const void* buffer, int count) override {
        // A write is taken whole or not at all. With a limit of 6 and 4 bytes held, a write of 3
        // returns 0 and leaves the 4 bytes as they were.
        if (bytes.size() + static_cast<std::size_t>(count) > limit_)
            return 0;
        bytes.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        return count;
    }
    bool is_open() const override { return true; }
    std::string bytes;

private:
    std::size_t limit_;
};

// Copies the value as it lies in memory, so the result is little-endian on a little-endian host:
// le32(3) is 03 00 00 00.
std::string le32(std::int32_t value) {
    std::string out(4, '\0');
    std::memcpy(out.data(), &value, 4);
    return out;
}

// An archive string: one-byte length, then UTF-16LE units.
std::string archive_string(const std::u16string& text) {
    // The length counts UTF-16 units, not bytes, and must fit in one byte, so names are limited to
    // 255 units here.
    std::string out(1, static_cast<char>(text.size()));
    for (const char16_t unit : text) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

// One record of the cache file: a name and the position of its icon in the icon list. A whole file
// is a 32-bit count followed by that many records.
std::string entry(const std::u16string& name, std::int32_t position) { return archive_string(name) + le32(position); }

bool load_bytes(IconCache& cache, const std::string& bytes) {
    MemoryReader reader(ByteBuffer(bytes.data(), static_cast<int>(bytes.size())));
    return cache.load(reader);
}

TEST(IconCache, EmptyCacheWritesFourZeroBytes) {
    IconCache cache;
    MemoryWriter writer;
    EXPECT_TRUE(cache.save(writer));
    EXPECT_EQ(writer.bytes, std::string(4, '\0'));
}

TEST(IconCache, NameAddedTwicePointsAtTheSecondIcon) {
    IconCache cache;
    EXPECT_EQ(cache.add(0x1004, u"a"), 0x1004u);
    EXPECT_EQ(cache.add(0x1008, u"a"), 0x1008u);
    // The first icon stays in the list although no name leads to it any more; removing it would
    // shift the positions behind it.
    EXPECT_EQ(cache.icons().size(), 2u);
    EXPECT_EQ(cache.find(u"a"), 0x1008u);
    EXPECT_EQ(cache.find(u"never"), 0u);
}

TEST(IconCache, EntriesAreWrittenInNameOrder) {
    IconCache cache;
    cache.add(1, u"b");
    cache.add(2, u"a");
    cache.add(3, u"C");
    MemoryWriter writer;
    ASSERT_TRUE(cache.save(writer));
    // Names sort by character code, so the capital C comes before a. The positions still follow
    // the order of adding: b is 0, a is 1 and C is 2.
    EXPECT_EQ(writer.bytes, le32(3) + entry(u"C", 2) + entry(u"a", 1) + entry(u"b", 0));
}

TEST(IconCache, FailedWriteStopsAndKeepsTheOldFile) {
    TempDevice device;
    IconCache cache;
    cache.add(1, u"cplmain.cpl,3");
    // The complete file would take 35 bytes: 4 for the count, 27 for the name and 4 for the
    // position. The limits cut it inside the count, right after it and inside the name.
    for (std::size_t limit : {0u, 3u, 4u, 10u}) {
        MemoryWriter writer(limit);
        EXPECT_FALSE(cache.save(writer)) << limit;
    }
    ASSERT_TRUE(device.write_file(u"\\cache.db", "old"));
    // The failed save ends the condition, so nothing is written to the target and the callback
    // returns false. That answer is what makes write_whole_file leave the existing file alone.
    EXPECT_FALSE(write_whole_file(u"\\cache.db", [&](ByteWriter& target) {
        MemoryWriter failing(6);
        return cache.save(failing) && target.write(failing.bytes.data(), static_cast<int>(failing.bytes.size())) > 0;
    }));
    EXPECT_EQ(device.read_file(u"\\cache.db"), "old");
}

struct BadFile {
    const char* what;
    std::string bytes;
};

class IconCacheReader : public testing::TestWithParam<BadFile> {};

// However the file is damaged, the cache keeps only positions of icons it holds.
TEST_P(IconCacheReader, BadFilesKeepTheInvariant) {
    IconCache cache;
    // With two icons held, 0 and 1 are the only valid positions.
    cache.add(0x2004, u"held0");
    cache.add(0x2008, u"held1");
    EXPECT_FALSE(load_bytes(cache, GetParam().bytes));
    for (const auto& [name, position] : cache.index()) {
        ASSERT_GE(position, 0) << GetParam().what;
        ASSERT_LT(static_cast<std::size_t>(position), cache.icons().size()) << GetParam().what;
    }
    // Entries from before the load survive a failed one.
    EXPECT_EQ(cache.find(u"held1"), 0x2008u);
}

// The cases go from a file cut inside the count, through names and positions cut short, to
// positions out of range. The string case announces 127 units and supplies two bytes. In the case
// past the icons, a at 1 is still valid and b at 2 is the first that is not. The huge count comes
// with one valid entry, so reading must stop when the bytes run out.
INSTANTIATE_TEST_SUITE_P(Files, IconCacheReader,
                         testing::Values(BadFile{"empty", ""}, BadFile{"short count", std::string(3, '\0')},
                                         BadFile{"negative count", le32(-1)}, BadFile{"count without entries", le32(5)},
                                         BadFile{"huge count", le32(0x7FFFFFFF) + entry(u"x", 0)},
                                         BadFile{"string longer than the file",
                                                 le32(1) + std::string(1, '\x7F') + "ab"},
                                         BadFile{"missing position", le32(1) + archive_string(u"x") + "\x01"},
                                         BadFile{"negative position", le32(1) + entry(u"x", -1)},
                                         BadFile{"position past the icons", le32(2) + entry(u"a", 1) + entry(u"b", 2)},
                                         BadFile{"far position", le32(1) + entry(u"x", 0x7FFFFFFF)}));

TEST(IconCache, ReaderTakesValidEntriesUpToTheFirstBadOne) {
    IconCache cache;
    cache.add(0x3004, u"x");
    cache.add(0x3008, u"y");
    // Two icons are held, so position 9 is refused. c would be valid at 0 but comes after the bad
    // entry and is never taken, while a stays in the index.
    EXPECT_FALSE(load_bytes(cache, le32(3) + entry(u"a", 1) + entry(u"b", 9) + entry(u"c", 0)));
    EXPECT_EQ(cache.find(u"a"), 0x3008u);
    EXPECT_EQ(cache.find(u"b"), 0u);
    EXPECT_EQ(cache.find(u"c"), 0u);
}

// A start restores nothing: only an empty file is taken by an empty cache.
TEST(IconCache, FreshCacheTakesOnlyAnEmptyFile) {
    IconCache empty;
    EXPECT_TRUE(load_bytes(empty, le32(0)));
    IconCache fresh;
    // Position 0 is already out of range for a cache without icons.
    EXPECT_FALSE(load_bytes(fresh, le32(1) + entry(u"a", 0)));
    EXPECT_TRUE(fresh.index().empty());
}

using IconCacheFile = ServicesTest;

TEST_F(IconCacheFile, WrittenAtExitAndReadAtStart) {
    const std::u16string file = u"\\Program Files\\Brisavel\\settings_cache.db";
    ASSERT_EQ(device_.read_file(file), "");
    services();
    // Destroying the services object writes the file; the next call to services() makes a new
    // object, which stands for the next run.
    services_.reset();
    EXPECT_EQ(device_.read_file(file), std::string(4, '\0'));

    services().icon_cache().add(0x1234, u"cplmain.cpl,3");
    services_.reset();
    // The file holds the name and position 0 but not the icon value 0x1234, so the entry is
    // refused when the new, empty cache reads it.
    EXPECT_EQ(device_.read_file(file), le32(1) + entry(u"cplmain.cpl,3", 0));
    // The icons themselves were not kept: the next run starts empty.
    EXPECT_EQ(services().cached_icon(u"cplmain.cpl,3"), 0u);
    EXPECT_TRUE(services().icon_cache().index().empty());
}

}  // namespace
