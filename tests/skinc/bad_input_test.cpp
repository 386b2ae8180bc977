// Every bad input skinc is given ends the same way: a message that says what and where, exit
// status 1, nothing written, the source and every other file as they were.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>

#include <sys/stat.h>

#include "foundation/little_endian.h"
#include "png_art.h"
#include "tests/skinc/skinc_fixture.h"

namespace {

// What a folder holds: each entry's kind and size and a digest of its bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    // The map orders entries by their path within the folder, so two snapshots compare equal
    // whatever order the directory iteration yields.
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        // Only regular files are opened. Reading a pipe that has no writer would block, so a pipe
        // is recorded by its kind alone.
        if (entry.is_directory())
            out[name] = "folder";
        else if (!entry.is_regular_file())
            out[name] = "special";
        else
            out[name] = std::to_string(entry.file_size()) + " " +
                        std::to_string(std::hash<std::string>{}(read_file(entry.path())));
    }
    return out;
}

// A 16-bit bitmap of a 1 x 1 art with the width and height fields set as given.
std::string bitmap(std::int32_t width, std::int32_t height) {
    Art art;
    art.width = art.height = 1;
    art.pixels = {0x1234};
    std::vector<std::uint8_t> bytes = bmp_file(art);
    // Offsets 18 and 22 are the width and height of a BMP info header, which follows the 14-byte
    // file header and its own 4-byte size. Only these fields change and the file still holds a
    // single pixel, so a width of 100000 claims far more than is there. INT_MIN is stored as
    // 0x80000000, whose magnitude does not fit a signed 32-bit integer.
    write_le32(&bytes[18], static_cast<std::uint32_t>(width));
    write_le32(&bytes[22], static_cast<std::uint32_t>(height));
    return std::string(bytes.begin(), bytes.end());
}

// Ten-fold aliases over eight levels: about 600 bytes that name a hundred million nodes.
std::string alias_bomb() {
    std::string text = "nodes:\n  Z: &a0 {type: x}\n";
    for (int level = 1; level <= 8; ++level) {
        // Level 1 becomes "N1: &a1 {children: [*a0, *a0, ...]}" with ten aliases, and level 2
        // names a1 ten times. Level 8 thus stands for 10^8 copies of a0's node.
        text += "  N" + std::to_string(level) + ": &a" + std::to_string(level) + " {children: [";
        for (int i = 0; i < 10; ++i)
            text += (i ? ", *a" : "*a") + std::to_string(level - 1);
        text += "]}\n";
    }
    return text;
}

const char* const PICTURE_SOURCE = "nodes:\n  A:\n    picture:\n      face: art\n";
const char* const PLAIN_SOURCE = "nodes:\n  A:\n    id: a\n";

void copy_button(const fs::path& to) { fs::copy_file(fs::path(TEST_SKIN_SOURCE) / "button.png", to); }

using Setup = std::function<std::string(const fs::path&)>;

// The picture source with its art a bitmap of the given width and height fields.
Setup with_bitmap(std::int32_t width, std::int32_t height) {
    // The sizes are captured by value because the setup runs long after with_bitmap has returned.
    return [=](const fs::path& d) {
        write_file(d / "s.yaml", PICTURE_SOURCE);
        write_file(d / "art.bmp", bitmap(width, height));
        return "compile @/s.yaml @/out.skin";
    };
}

const char* const BITMAP_REFUSED = "s.yaml:4: error: picture \"art\": @/art.bmp: not a 16-bit bitmap";

// One refused run. The setup is called in an emptied work folder, and the message need only occur
// somewhere in the error output, so it may leave out the start of the line.
struct BadRun {
    const char* name;
    // Prepares the work folder; the arguments, with the folder for "@".
    Setup setup;
    const char* message;
};

const BadRun BAD_RUNS[] = {
    {"source is a folder",
     [](const fs::path& d) {
         fs::create_directory(d / "src.yaml");
         return "compile @/src.yaml @/out.skin";
     },
     "cannot read @/src.yaml: is a folder"},
    {"dumped file is a folder",
     [](const fs::path& d) {
         fs::create_directory(d / "f.skin");
         return "dump @/f.skin";
     },
     "cannot read @/f.skin: is a folder"},
    {"source is a pipe",
     [](const fs::path& d) {
         ::mkfifo((d / "src.yaml").c_str(), 0600);
         // Opening a pipe for reading waits for a writer, so a compile that simply opened this one
         // would hang the test instead of failing it.
         return "compile @/src.yaml @/out.skin";
     },
     "cannot read @/src.yaml: is not a regular file"},
    {"dumped file is a device", [](const fs::path&) { return "dump /dev/zero"; },
     "cannot read /dev/zero: is not a regular file"},
    {"dumped file is larger than a skin may be",
     [](const fs::path& d) {
         write_file(d / "big.skin", "");
         fs::resize_file(d / "big.skin", 5 << 20);
         return "dump @/big.skin";
     },
     "holds 5242880 bytes, more than the 4194304 allowed"},
    {"source is larger than a source may be",
     [](const fs::path& d) {
         write_file(d / "big.yaml", "");
         fs::resize_file(d / "big.yaml", 17 << 20);
         return "compile @/big.yaml @/out.skin";
     },
     "holds 17825792 bytes, more than the 16777216 allowed"},
    {"aliases expand without bound",
     [](const fs::path& d) {
         write_file(d / "bomb.yaml", alias_bomb());
         return "compile @/bomb.yaml @/out.skin";
     },
     "bomb.yaml:2: error: the skin expands to more than 1048576 nodes and attributes"},
    {"lists nest too deeply",
     [](const fs::path& d) {
         write_file(d / "deep.yaml", "nodes:\n  A: " + std::string(5000, '[') + std::string(5000, ']') + "\n");
         return "compile @/deep.yaml @/out.skin";
     },
     "deep.yaml:2: error: lists and mappings nest"},
    {"bitmap height INT_MIN", with_bitmap(1, INT_MIN), BITMAP_REFUSED},
    {"bitmap width -5", with_bitmap(-5, 1), BITMAP_REFUSED},
    {"bitmap width 100000", with_bitmap(100000, 1), BITMAP_REFUSED},
    {"art is a folder",
     [](const fs::path& d) {
         write_file(d / "s.yaml", PICTURE_SOURCE);
         fs::create_directory(d / "art.png");
         return "compile @/s.yaml @/out.skin";
     },
     "s.yaml:4: error: picture \"art\": @/art.png: is a folder"},
    {"output is the source",
     [](const fs::path& d) {
         write_file(d / "skin.yaml", PLAIN_SOURCE);
         return "compile @/skin.yaml @/skin.yaml";
     },
     "skin.yaml: error: the output @/skin.yaml would replace the source"},
    {"output is the source by another path",
     [](const fs::path& d) {
         write_file(d / "skin.yaml", PLAIN_SOURCE);
         fs::create_symlink(d / "skin.yaml", d / "link.skin");
         return "compile @/skin.yaml @/../work/./link.skin";
     },
     "would replace the source"},
    {"a picture would replace the source",
     [](const fs::path& d) {
         write_file(d / "out_art.bmp", PICTURE_SOURCE);
         copy_button(d / "art.png");
         return "compile @/out_art.bmp @/out.skin";
     },
     "out_art.bmp:4: error: the output @/out_art.bmp would replace the source"},
    {"two pictures would be one file",
     [](const fs::path& d) {
         write_file(d / "s.yaml", "pictures: [art, s_art]\nnodes:\n  A:\n    id: a\n");
         copy_button(d / "art.png");
         copy_button(d / "s_art.png");
         return "compile @/s.yaml @/s.skin";
     },
     "s.yaml:1: error: pictures \"art\" and \"s_art\" would both be s_art.bmp"},
    {"a later picture fails after an earlier one is made",
     [](const fs::path& d) {
         write_file(d / "s.yaml", std::string("pictures: [good, art]\n") + PICTURE_SOURCE);
         copy_button(d / "good.png");
         write_file(d / "art.bmp", bitmap(1, INT_MIN));
         fs::create_directory(d / "out");
         write_file(d / "out" / "out_good.bmp", "the old picture");
         write_file(d / "out" / "out.skin", "the old skin");
         return "compile @/s.yaml @/out/out.skin";
     },
     "s.yaml:5: error: picture \"art\""},
    {"output is a folder",
     [](const fs::path& d) {
         write_file(d / "s.yaml", PLAIN_SOURCE);
         fs::create_directory(d / "out.skin");
         return "compile @/s.yaml @/out.skin";
     },
     "s.yaml: error: cannot write @/out.skin: Is a directory"},
    {"output folder cannot be made",
     [](const fs::path& d) {
         write_file(d / "s.yaml", PLAIN_SOURCE);
         write_file(d / "file", "not a folder");
         return "compile @/s.yaml @/file/out.skin";
     },
     "s.yaml: error: cannot make the folder @/file: "},
};

// Puts the folder in place of each "@". The table is built before a work folder exists, so its
// arguments and messages can only refer to it by this mark.
std::string with_folder(std::string text, const fs::path& folder) {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1))
        text.replace(at, 1, folder.string());
    return text;
}

TEST_F(Skinc, EveryBadInputIsRefusedAndChangesNothing) {
    for (const BadRun& bad : BAD_RUNS) {
        SCOPED_TRACE(bad.name);
        // All cases run within one test and so share one fixture. The folder is emptied each time
        // to keep one case's files from affecting the next.
        fs::remove_all(dir);
        fs::create_directory(dir);
        const std::string args = with_folder(bad.setup(dir), dir);
        // Taken after the setup, so only what the program does can make a difference. The captured
        // output goes to the fixture's root, outside this folder, and does not disturb the
        // comparison.
        const auto before = snapshot(dir);
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(with_folder(bad.message, dir)), std::string::npos) << r.err;
        // Exactly one newline means the message is a single, finished line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        EXPECT_TRUE(r.out.empty());
        // This catches a changed source as well as a new output or a leftover temporary file.
        EXPECT_EQ(snapshot(dir), before);
    }
}

}  // namespace
