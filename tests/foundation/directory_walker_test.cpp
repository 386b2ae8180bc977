/*
 * Runs walk_directory over a small tree made in the device's host folder before each test. The
 * walk hands paths to a visitor through on_file and on_folder, and the visitor's answer steers it;
 * FileCollector keeps what it was given so that the lists can be compared afterwards. The tests
 * pin down the text of the paths, the order of the calls, the two masks, and where the walk stops.
 * Lists are sorted first wherever several entries could come in either order.
 */
#include "foundation/directory_walker.h"

#include <algorithm>

#include "tests/foundation/device_fixture.h"

namespace {

using DirectoryWalkerTest = DeviceTest;

using Paths = std::vector<std::u16string>;

// Stops at the first file of one folder.
class StopAtFirstFileOf : public FileCollector {
public:
    explicit StopAtFirstFileOf(std::u16string folder) : folder_(std::move(folder)) {}
    // Records the path before answering, so the file that ends the level is still counted. rfind
    // with position 0 can match only at the start, which makes this a prefix test: files below a
    // deeper folder match too.
    bool on_file(const std::u16string& path) override {
        FileCollector::on_file(path);
        return path.rfind(folder_, 0) != 0;
    }

private:
    std::u16string folder_;
};

class DirectoryWalkerTree : public DirectoryWalkerTest {
protected:
    void SetUp() override {
        // Five .lnk files, one .txt file and three folders; the counts in the tests below rest on
        // these numbers.
        put_host_file("Walk/a.lnk", "a");
        put_host_file("Walk/notes.txt", "n");
        put_host_file("Walk/Games/b.lnk", "b");
        put_host_file("Walk/Games/c.lnk", "c");
        put_host_file("Walk/Games/Deep/d.lnk", "d");
        put_host_file("Walk/Tools/e.lnk", "e");
    }

    static Paths sorted(Paths paths) {
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

TEST_F(DirectoryWalkerTree, RecursiveWalkKeepsTheFolderText) {
    FileCollector collector;
    // Folder and mask differ in case from the names on disk and still match. The results keep
    // "/walk" as the caller typed it and take the rest from the disk; notes.txt fails the mask.
    EXPECT_TRUE(walk_directory(collector, u"/walk", u"*.LNK", u"*", true));
    EXPECT_EQ(sorted(collector.files), (Paths{u"/walk\\Games\\Deep\\d.lnk", u"/walk\\Games\\b.lnk",
                                              u"/walk\\Games\\c.lnk", u"/walk\\Tools\\e.lnk", u"/walk\\a.lnk"}));
    EXPECT_EQ(sorted(collector.folders), (Paths{u"/walk\\Games", u"/walk\\Games\\Deep", u"/walk\\Tools"}));
}

TEST_F(DirectoryWalkerTree, FilesBeforeFoldersAndFoldersBeforeTheirContent) {
    // One visitor sees both kinds in order.
    class Order : public FileSearchVisitor {
    public:
        bool on_file(const std::u16string& path) override {
            seen.push_back(path);
            return true;
        }
        bool on_folder(const std::u16string& path) override {
            // The added backslash keeps a folder entry from being equal to a file entry in the
            // shared list.
            seen.push_back(path + u"\\");
            return true;
        }
        Paths seen;
    } order;
    walk_directory(order, u"/Walk", u"*.lnk", u"*", true);
    // A path that was not seen gets the index seen.size(), which would pass as the right side of a
    // less-than check. The total of 8, five files and three folders, rules that out.
    auto index = [&](const std::u16string& p) {
        return std::find(order.seen.begin(), order.seen.end(), p) - order.seen.begin();
    };
    EXPECT_LT(index(u"/Walk\\a.lnk"), index(u"/Walk\\Games\\"));
    EXPECT_LT(index(u"/Walk\\Games\\"), index(u"/Walk\\Games\\b.lnk"));
    EXPECT_LT(index(u"/Walk\\Games\\b.lnk"), index(u"/Walk\\Games\\Deep\\"));
    EXPECT_LT(index(u"/Walk\\Games\\Deep\\"), index(u"/Walk\\Games\\Deep\\d.lnk"));
    EXPECT_EQ(order.seen.size(), 8u);
}

TEST_F(DirectoryWalkerTree, FlatWalkAndMissingFolder) {
    FileCollector collector;
    // The second mask applies to folders: Games is reported and Tools is not. Without recursion
    // the files in Games stay out.
    walk_directory(collector, u"/Walk", u"*", u"G*", false);
    EXPECT_EQ(sorted(collector.files), (Paths{u"/Walk\\a.lnk", u"/Walk\\notes.txt"}));
    EXPECT_EQ(collector.folders, (Paths{u"/Walk\\Games"}));
    FileCollector nothing;
    // A missing folder counts as a finished walk with nothing to report, not as a stopped one.
    EXPECT_TRUE(walk_directory(nothing, u"/NoSuchFolder", u"*", u"*", true));
    EXPECT_TRUE(nothing.files.empty());
    EXPECT_TRUE(nothing.folders.empty());
}

TEST_F(DirectoryWalkerTree, FalseEndsOnlyThatFolderLevel) {
    StopAtFirstFileOf visitor(u"/Walk\\Games\\");
    // b.lnk or c.lnk ends the level of Games. Files come before folders, so Deep has not been
    // entered by then, while Tools, one level up, is still walked.
    walk_directory(visitor, u"/Walk", u"*.lnk", u"*", true);
    const long games_files = std::count_if(visitor.files.begin(), visitor.files.end(),
                                           [](const std::u16string& p) { return p.rfind(u"/Walk\\Games\\", 0) == 0; });
    EXPECT_EQ(games_files, 1);  // the rest of Games, Deep included, is skipped
    EXPECT_EQ(std::count(visitor.folders.begin(), visitor.folders.end(), u"/Walk\\Games\\Deep"), 0);
    EXPECT_EQ(std::count(visitor.files.begin(), visitor.files.end(), u"/Walk\\Tools\\e.lnk"), 1);
}

TEST_F(DirectoryWalkerTree, LinkBackIntoTheTreeDoesNotLoop) {
    // The link points at its own ancestor, so following it would find the same files again. It is
    // reported once as a folder and not entered, which leaves five files.
    std::filesystem::create_directory_symlink(host("Walk"), host("Walk/Games/Loop"));
    FileCollector collector;
    walk_directory(collector, u"/Walk", u"*.lnk", u"*", true);
    EXPECT_EQ(collector.files.size(), 5u);
    EXPECT_EQ(std::count(collector.folders.begin(), collector.folders.end(), u"/Walk\\Games\\Loop"), 1);
}

TEST_F(DirectoryWalkerTest, EmptyFolderTextReportsBareNames) {
    put_host_file("top.lnk", "t");
    FileCollector collector;
    // Empty folder text adds no leading separator to the names.
    walk_directory(collector, u"", u"*.lnk", u"Temp", false);
    EXPECT_EQ(collector.files, (Paths{u"top.lnk"}));
    EXPECT_EQ(collector.folders, (Paths{u"Temp"}));
}

}  // namespace
