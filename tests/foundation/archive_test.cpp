/*
 * Checks the binary forms of strings and integers, the byte readers and writers, the shared byte
 * buffer and the reading of text files, all in memory. Output goes into a RecordingWriter, and its
 * bytes are compared with an exact layout or read back through reader_of, which ties both
 * directions to the same format. Failures come from byte lists that are too short or malformed
 * when reading, and from a writer that reports only half of a call when writing.
 */
#include "foundation/archive.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// A sink that keeps every write call apart, and can refuse bytes.
class RecordingWriter : public ByteWriter {
public:
    // A refusing writer still records the whole call and only reports half of it: 4 bytes give 2,
    // and 1 byte gives 0. An empty call returns 0 in both modes, so it cannot look refused.
    int write(const void* buffer, int count) override {
        const BYTE* bytes = static_cast<const BYTE*>(buffer);
        calls.emplace_back(bytes, bytes + count);
        return refuse ? count / 2 : count;
    }
    bool is_open() const override { return true; }

    Bytes joined() const {
        Bytes all;
        for (const Bytes& call : calls)
            all.insert(all.end(), call.begin(), call.end());
        return all;
    }

    // One entry for each call, so a test can see the block sizes that joined() hides.
    std::vector<Bytes> calls;
    bool refuse = false;
};

// Callers pass temporary lists, so the reader must live on the ByteBuffer built here once bytes is
// gone.
MemoryReader reader_of(const Bytes& bytes) {
    return MemoryReader(ByteBuffer(bytes.data(), static_cast<int>(bytes.size())));
}

// n must not exceed the size; the caller asserts the full length first.
Bytes prefix(const Bytes& bytes, std::size_t n) { return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)); }

TEST(ArchiveString, LengthPrefixAtEachLimit) {
    struct Case {
        std::size_t length;
        Bytes head;
    };
    // Lengths up to 127 take one byte. Above that a marker holds minus the number of length bytes
    // that follow, low byte first: 300 is 0x012C, written as FE 2C 01. Lengths are signed, so 128
    // already needs two bytes, and 32768 needs three because 00 80 alone would read as -32768.
    const Case cases[] = {
        {0, {0x00}},
        {3, {0x03}},
        {127, {0x7F}},
        {128, {0xFE, 0x80, 0x00}},
        {300, {0xFE, 0x2C, 0x01}},
        {32767, {0xFE, 0xFF, 0x7F}},
        {32768, {0xFD, 0x00, 0x80, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::u16string text(c.length, u'\u0431');
        RecordingWriter writer;
        ASSERT_TRUE(write_wstring(writer, text));
        const Bytes bytes = writer.joined();
        ASSERT_EQ(bytes.size(), c.head.size() + 2 * c.length);
        EXPECT_EQ(prefix(bytes, c.head.size()), c.head);
        MemoryReader reader = reader_of(bytes);
        std::u16string back;
        ASSERT_TRUE(read_wstring(reader, back));
        EXPECT_EQ(back, text);
        // Nothing may be left over, or the next value in a stream would be read from the wrong
        // place.
        EXPECT_EQ(reader.tell(), reader.size());
    }
}

TEST(ArchiveString, ExactBytesOfShortString) {
    RecordingWriter writer;
    ASSERT_TRUE(write_wstring(writer, u"abc"));
    EXPECT_EQ(writer.joined(), (Bytes{0x03, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00}));
}

TEST(ArchiveString, BadAndShortInput) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
        std::u16string text;
    };
    // FE FF FF is a length of -1. Zero is accepted only as the single byte 00, not after a marker,
    // and FB announces five length bytes, more than an int holds. FF 05 is readable although the
    // writer would use a plain 05. A cut string fails but keeps its complete units, so half of the
    // c is dropped and "ab" remains.
    const Case cases[] = {
        {"negative length", {0xFE, 0xFF, 0xFF}, false, u""},
        {"zero after marker", {0xFE, 0x00, 0x00}, false, u""},
        {"five-byte marker", {0xFB, 1, 0, 0, 0, 0}, false, u""},
        {"one-byte length after marker", {0xFF, 0x05, 'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0}, true, u"abcde"},
        {"empty input", {}, false, u""},
        {"cut in the middle", {0x03, 'a', 0, 'b', 0, 'c'}, false, u"ab"},
        {"huge length, few bytes", {0xFC, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}, false, u"a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryReader reader = reader_of(c.bytes);
        std::u16string text = u"old";
        EXPECT_EQ(read_wstring(reader, text), c.ok);
        // A failure with no expected text leaves the content of text open, so it is not checked.
        if (c.ok || !c.text.empty()) {
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST(ArchiveInt, SignExtensionAndWidths) {
    struct Case {
        Bytes bytes;
        int n;
        int value;
    };
    // Values are stored low byte first, and the top bit of the last byte read is the sign: 00 00
    // 80 is 0x800000, less 0x1000000 gives -8388608.
    const Case cases[] = {
        {{0xFF, 0xFF}, 2, -1},
        {{0x80}, 1, -128},
        {{0x7F}, 1, 127},
        {{0x00, 0x00, 0x80}, 3, -8388608},
        {{0x78, 0x56, 0x34, 0x12}, 4, 0x12345678},
        {{0x00, 0x00, 0x00, 0x80}, 4, INT32_MIN},
    };
    for (const Case& c : cases) {
        MemoryReader reader = reader_of(c.bytes);
        int out = 0;
        ASSERT_TRUE(read_int(reader, out, c.n));
        EXPECT_EQ(out, c.value);
        RecordingWriter writer;
        ASSERT_TRUE(write_int(writer, c.value, c.n));
        EXPECT_EQ(writer.joined(), c.bytes);
    }
}

TEST(ArchiveInt, ShortReadAndBadWidthFail) {
    MemoryReader reader = reader_of({1, 2, 3});
    int out = 99;
    // Five bytes are more than an int holds. The next call asks for 4 bytes where at most 3
    // remain, and neither failure may touch out.
    EXPECT_FALSE(read_int(reader, out, 5));
    EXPECT_FALSE(read_int(reader, out, 4));
    EXPECT_EQ(out, 99);
    RecordingWriter refusing;
    refusing.refuse = true;
    // The writer reports 2 of the 4 bytes, and such a partial write must count as a failure.
    EXPECT_FALSE(write_int(refusing, 7, 4));
}

TEST(MemoryReader, ReadSkipSeekStayInside) {
    MemoryReader reader = reader_of({1, 2, 3, 4, 5});
    BYTE buffer[8] = {};
    EXPECT_EQ(reader.read(buffer, 2), 2);
    // The result is the distance really moved: from 2 only 3 bytes remain to the end. Backwards it
    // is negative, so skip(-9) from 5 gives -5.
    EXPECT_EQ(reader.skip(10), 3);
    EXPECT_EQ(reader.tell(), 5);
    EXPECT_EQ(reader.read(buffer, 4), 0);
    EXPECT_EQ(reader.skip(-9), -5);
    EXPECT_EQ(reader.tell(), 0);
    EXPECT_FALSE(reader.seek(-1));
    // A seek outside the data is refused, not clamped as skip does; 5, the position just past the
    // last byte, is still valid.
    EXPECT_FALSE(reader.seek(6));
    EXPECT_TRUE(reader.seek(5));
    EXPECT_EQ(reader.read(buffer, -3), 0);
    EXPECT_TRUE(reader.is_open());
}

TEST(BufferedWriter, SendsWholeBlocksThenTheRestOnce) {
    RecordingWriter target;
    {
        BufferedWriter writer(target, 4096);
        const Bytes data(5000, 0xAB);
        EXPECT_EQ(writer.write(data.data(), 5000), 5000);
        // Only the full block of 4096 goes out during the write; the other 904 bytes wait for
        // flush. The second flush has nothing to send, so it succeeds without a call to the
        // target.
        ASSERT_EQ(target.calls.size(), 1u);
        EXPECT_EQ(target.calls[0].size(), 4096u);
        EXPECT_TRUE(writer.flush());
        EXPECT_TRUE(writer.flush());
        ASSERT_EQ(target.calls.size(), 2u);
        EXPECT_EQ(target.calls[1].size(), 904u);
        EXPECT_EQ(writer.write(data.data(), 0), 0);
    }
    EXPECT_EQ(target.calls.size(), 2u);  // nothing left for the destructor
}

TEST(BufferedWriter, ShortWritesAreReported) {
    RecordingWriter target;
    target.refuse = true;
    BufferedWriter writer(target, 4);
    const Bytes data(3, 1);
    EXPECT_EQ(writer.write(data.data(), 3), 3);  // still in the block
    // The 3 bytes fitted into the block of 4, so the write looked successful; the refusal shows
    // only at the flush. After that the writer stays failed and accepts no more bytes.
    EXPECT_FALSE(writer.flush());
    EXPECT_TRUE(writer.failed());
    EXPECT_EQ(writer.write(Bytes(8, 2).data(), 8), 0);
}

TEST(ByteBuffer, CopyOnWriteLeavesCopiesAlone) {
    const Bytes bytes = {1, 2, 3};
    ByteBuffer original(bytes.data(), 3);
    ByteBuffer copy = original;
    EXPECT_EQ(copy.bytes(), original.bytes());
    // Asking for the writable pointer separates original from the block it shares with copy, while
    // bytes() only reads and keeps the sharing.
    original.data()[0] = 9;
    EXPECT_EQ(copy.bytes()[0], 1);
    EXPECT_EQ(original.bytes()[0], 9);
    EXPECT_EQ(copy.size(), 3);
    copy = copy;  // self-assignment keeps the block
    EXPECT_EQ(copy.bytes()[2], 3);
    ByteBuffer unshared(4);
    BYTE* before = unshared.data();
    EXPECT_EQ(unshared.data(), before);  // its own block is not copied
    EXPECT_EQ(ByteBuffer(-5).size(), 0);
}

// Four threads copy and drop the same buffer 10000 times each, so the sharing must cope with
// concurrent copies and the block must outlive them all.
TEST(ByteBuffer, SharedAcrossThreadsForReading) {
    const ByteBuffer shared(Bytes(64, 7).data(), 64);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                ByteBuffer copy = shared;
                MemoryReader reader(copy);
                BYTE byte = 0;
                reader.read(&byte, 1);
                EXPECT_EQ(byte, 7);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared.bytes()[63], 7);
}

// utf16 is the expected result and tells which text is filled; the other one stays empty.
struct TextCase {
    const char* name;
    Bytes bytes;
    int max;
    bool utf16;
    std::string narrow;
    std::u16string wide;
};

TEST(ReadText, ByteOrderMarkDecides) {
    // Text counts as UTF-16 only if it begins with FF FE and has an even length. With three bytes
    // the mark is kept as ordinary narrow characters, and a negative max reads nothing.
    const TextCase cases[] = {
        {"empty file", {}, 0x7FFFFFFF, false, "", u""},
        {"one byte", {'q'}, 0x7FFFFFFF, false, "q", u""},
        {"utf-16 text", {0xFF, 0xFE, 0x41, 0x00}, 0x7FFFFFFF, true, "", u"A"},
        {"utf-16 mark only", {0xFF, 0xFE}, 0x7FFFFFFF, true, "", u""},
        {"narrow text", {'a', 'b', 'c', 'd'}, 0x7FFFFFFF, false, "abcd", u""},
        {"odd length", {0xFF, 0xFE, 0x41}, 0x7FFFFFFF, false, "\xFF\xFE\x41", u""},
        {"limited by max", {'a', 'b', 'c', 'd'}, 2, false, "ab", u""},
        {"negative max", {'a', 'b'}, -4, false, "", u""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryReader reader = reader_of(c.bytes);
        std::string narrow;
        std::u16string wide;
        EXPECT_EQ(read_text(reader, narrow, wide, c.max), c.utf16);
        EXPECT_EQ(narrow, c.narrow);
        EXPECT_EQ(wide, c.wide);
    }
}

TEST(ReadText, WideFormWidensNarrowText) {
    MemoryReader narrow = reader_of({'h', 0xE9, 'l', 'o'});
    // Each narrow byte becomes the code unit of the same value, so E9 gives U+00E9.
    EXPECT_EQ(read_text_wide(narrow, 0x7FFFFFFF), u"h\u00E9lo");
    MemoryReader wide = reader_of({0xFF, 0xFE, 0x16, 0x04});
    EXPECT_EQ(read_text_wide(wide, 0x7FFFFFFF), u"\u0416");
}

TEST(ReadText, StartsAtTheCurrentPosition) {
    MemoryReader reader = reader_of({'x', 0xFF, 0xFE, 0x42, 0x00});
    // From position 1 there are 4 bytes beginning with the mark. The whole input has 5 and starts
    // with x, so judging it from the start would give narrow text.
    ASSERT_TRUE(reader.seek(1));
    EXPECT_EQ(read_text_wide(reader, 0x7FFFFFFF), u"B");
}

}  // namespace
