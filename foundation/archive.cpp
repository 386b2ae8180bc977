#include "foundation/archive.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "foundation/conversions.h"
#include "foundation/file_stream.h"
#include "foundation/locks.h"
#include "foundation/paths.h"
#include "platform/case_map.h"
#include "platform/files.h"
#include "platform/kernel.h"

struct ByteBuffer::Block {
    std::unique_ptr<BYTE[]> bytes;
    int capacity;
};

std::shared_ptr<ByteBuffer::Block> ByteBuffer::make_block(int capacity) {
    capacity = std::max(capacity, 0);
    return std::make_shared<Block>(Block{std::make_unique<BYTE[]>(static_cast<std::size_t>(capacity)), capacity});
}

// Even an empty buffer has a block, so block_ is never null and the other methods need no test for
// it.
ByteBuffer::ByteBuffer() : block_(make_block(0)), size_(0) {}

// The size is taken from the block, not from the argument, because make_block raises a negative
// capacity to 0: ByteBuffer(-5) has size 0.
ByteBuffer::ByteBuffer(int size) : block_(make_block(size)), size_(block_->capacity) {}

ByteBuffer::ByteBuffer(const void* bytes, int size) : ByteBuffer(size) {
    // With a size of zero or less the source pointer is not touched, so it may be null.
    if (size_ > 0)
        std::memcpy(block_->bytes.get(), bytes, static_cast<std::size_t>(size_));
}

BYTE* ByteBuffer::data() {
    if (block_.use_count() > 1) {
        std::shared_ptr<Block> own = make_block(size_);
        if (size_ > 0)
            std::memcpy(own->bytes.get(), block_->bytes.get(), static_cast<std::size_t>(size_));
        block_ = std::move(own);
    }
    return block_->bytes.get();
}

const BYTE* ByteBuffer::bytes() const { return block_->bytes.get(); }

int MemoryReader::read(void* buffer, int count) {
    // A read near the end is cut short: at position 8 of 10 bytes, asking for 4 gives 2. position_
    // stays between 0 and the size, which keeps the bounds of the clamp in order.
    const int k = std::clamp(count, 0, buffer_.size() - position_);
    if (k > 0)
        std::memcpy(buffer, buffer_.bytes() + position_, static_cast<std::size_t>(k));
    position_ += k;
    return k;
}

int MemoryReader::skip(int count) {
    // A backward skip stops at the start.
    const int k = std::clamp(count, -position_, buffer_.size() - position_);
    position_ += k;
    return k;
}

bool MemoryReader::seek(int position) {
    // The position just past the last byte is allowed and reads as the end. A refused seek leaves
    // the position as it was.
    if (position < 0 || position > buffer_.size())
        return false;
    position_ = position;
    return true;
}

// The block holds at least one byte, since write would loop without progress on an empty one.
// bytes_ stays valid because block_ is declared before it and is never shared.
BufferedWriter::BufferedWriter(ByteWriter& target, int block_size)
    : target_(target), block_(std::max(block_size, 1)), bytes_(block_.data()), block_size_(block_.size()) {}

// The result of this last flush is lost. A caller that must know calls flush and failed first, as
// write_whole_file does.
BufferedWriter::~BufferedWriter() { flush(); }

bool BufferedWriter::send(int count) {
    // The block counts as empty whether or not the target takes it, so a failed block is not sent
    // again. failed_ keeps the memory of it.
    fill_ = 0;
    if (target_.write(bytes_, count) == count)
        return true;
    failed_ = true;
    return false;
}

int BufferedWriter::write(const void* buffer, int count) {
    if (count <= 0)
        return 0;
    const BYTE* source = static_cast<const BYTE*>(buffer);
    int left = count;
    while (left > 0) {
        // With a block of 4096 bytes holding 4000, a write of 200 puts in 96, sends the full block
        // and leaves 104 waiting. A returned count therefore means accepted, not yet delivered.
        const int k = std::min(block_size_ - fill_, left);
        std::memcpy(bytes_ + fill_, source, static_cast<std::size_t>(k));
        fill_ += k;
        source += k;
        left -= k;
        if (fill_ == block_size_ && !send(block_size_))
            return 0;
    }
    return count;
}

bool BufferedWriter::flush() {
    // An empty block gives true even after an earlier failure, which is why failed() has to be
    // asked as well.
    if (fill_ == 0)
        return true;
    return send(fill_);
}

bool write_int(ByteWriter& writer, int value, int n) {
    if (n < 1 || n > 4)
        return false;
    BYTE bytes[4];
    // Bytes go out lowest first, and bits above n bytes are dropped without an error: 300 in one
    // byte is written as 44.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < n; ++i)
        bytes[i] = static_cast<BYTE>(bits >> (8 * i));
    return writer.write(bytes, n) == n;
}

bool read_int(ByteReader& reader, int& out, int n) {
    if (n < 1 || n > 4)
        return false;
    BYTE bytes[4];
    // A short read leaves out unchanged, but the bytes it took are gone from the reader.
    if (reader.read(bytes, n) < n)
        return false;
    std::uint32_t bits = 0;
    for (int i = 0; i < n; ++i)
        bits |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    const int unused = 32 - 8 * n;
    // Sign-extend from the top bit of the last byte.
    const std::uint32_t sign = 1u << (8 * n - 1);
    // For the single byte 0x80 the sign bit is 0x80 and the mask is 0xFFFFFF00, which gives -128.
    // Four bytes already fill the integer and need no extension.
    if (unused > 0 && (bits & sign))
        bits |= ~((sign << 1) - 1);
    out = static_cast<int>(bits);
    return true;
}

bool write_wstring(ByteWriter& writer, std::u16string_view text) {
    if (text.size() > 0x7FFFFFFFu)
        return false;
    const int length = static_cast<int>(text.size());
    if (length < 128) {
        if (!write_int(writer, length, 1))
            return false;
    } else {
        // A long string starts with the negated width of its length: 200 units are stored as the
        // byte -2, then C8 00. The limits stop at 0x7FFF and 0x7FFFFF because read_int
        // sign-extends, so 0x8000 in two bytes would come back negative.
        const int k = length <= 0x7FFF ? 2 : (length <= 0x7FFFFF ? 3 : 4);
        if (!write_int(writer, -k, 1) || !write_int(writer, length, k))
            return false;
    }
    for (char16_t unit : text) {
        if (!write_int(writer, unit, 2))
            return false;
    }
    return true;
}

bool read_wstring(ByteReader& reader, std::u16string& text) {
    int length = 0;
    if (!read_int(reader, length, 1))
        return false;
    if (length < 0) {
        const int k = -length;
        // The first byte can ask for a width of up to 128; read_int refuses those above 4. A
        // length of zero or less is no valid long form, as the writer uses that form only from 128
        // up.
        if (!read_int(reader, length, k) || length <= 0)
            return false;
    }
    // The stored length is outside input: never size the string beyond the bytes that are left.
    const int units_left = std::max(reader.size() - reader.tell(), 0) / 2;
    text.clear();
    text.reserve(static_cast<std::size_t>(std::min(length, units_left)));
    for (int i = 0; i < length; ++i) {
        int unit = 0;
        if (!read_int(reader, unit, 2))
            return false;
        // read_int sign-extends, so units from 0x8000 up arrive negative; the mask brings back
        // their 16 bits.
        text.push_back(static_cast<char16_t>(unit & 0xFFFF));
    }
    return true;
}

namespace {

// Reads exactly count bytes into a new string, or reports a short read.
bool read_bytes(ByteReader& reader, int count, std::string& out) {
    // count must not be negative, because the cast would turn it into an enormous size. out is
    // assigned only after a full read.
    std::string bytes(static_cast<std::size_t>(count), '\0');
    if (reader.read(bytes.data(), count) != count)
        return false;
    out = std::move(bytes);
    return true;
}

}  // namespace

bool read_text(ByteReader& reader, std::string& narrow, std::u16string& wide, int max) {
    const int n = std::clamp(reader.size() - reader.tell(), 0, std::max(max, 0));
    // UTF-16 text with its mark has an even number of bytes, at least two, so anything else is
    // taken as narrow text.
    if (n % 2 != 0 || n < 2) {
        read_bytes(reader, n, narrow);
        return false;
    }
    std::string head;
    if (!read_bytes(reader, 2, head))
        return false;
    std::string rest;
    const bool complete = read_bytes(reader, n - 2, rest);
    if (head == "\xFF\xFE") {
        if (complete) {
            wide.resize(rest.size() / 2);
            for (std::size_t i = 0; i < wide.size(); ++i) {
                // The casts to unsigned char keep a byte such as 0xFF from being sign-extended
                // over the high byte. The bytes 41 04 give the unit 0x0441.
                wide[i] = static_cast<char16_t>(static_cast<unsigned char>(rest[2 * i]) |
                                                (static_cast<unsigned char>(rest[2 * i + 1]) << 8));
            }
        }
        return true;
    }
    if (complete)
        narrow = head + rest;
    return false;
}

std::u16string read_text_wide(ByteReader& reader, int max) {
    std::string narrow;
    std::u16string wide;
    if (!read_text(reader, narrow, wide, max))
        widen_into(narrow, wide);
    return wide;
}

FileRead read_whole_file(std::u16string_view path, ByteBuffer& out, int max_size) {
    FileStream file(path, 0);
    if (!file.is_open()) {
        // Told by the open's own answer: the file may appear (or go) right after it.
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileRead::missing
                                                                              : FileRead::unreadable;
    }
    const int size = file.size();
    if (size < 0 || size > max_size)
        return FileRead::unreadable;
    // The content is read into a local buffer, so out changes only on success; the assignment
    // below then shares the block instead of copying the bytes.
    ByteBuffer buffer(size);
    if (file.read(buffer.data(), size) != size)
        return FileRead::unreadable;
    out = buffer;
    return FileRead::ok;
}

namespace {

// How long a writer waits for another writer of the same file.
constexpr DWORD WRITER_WAIT_MS = 10000;

// Keeps the writers of one file apart, in every process of the device, from the first write of
// the temporary file to its rename: a named mutex per file, by its device path without regard to
// case.
class FileWriterLock {
public:
    // Folding the case gives two spellings of one path the same mutex. A wait that times out or
    // fails leaves owned_ false, and the caller must then not write.
    explicit FileWriterLock(const std::u16string& target)
        : mutex_(CreateMutexW(nullptr, FALSE, (u"whole-file " + fold_case(target)).c_str())) {
        const DWORD waited = mutex_ ? WaitForSingleObject(mutex_, WRITER_WAIT_MS) : WAIT_FAILED;
        owned_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;  // abandoned: its writer died
    }
    ~FileWriterLock() {
        // Only an owned mutex may be released, while the handle is closed in either case.
        if (owned_)
            ReleaseMutex(mutex_);
        if (mutex_)
            CloseHandle(mutex_);
    }
    FileWriterLock(const FileWriterLock&) = delete;
    FileWriterLock& operator=(const FileWriterLock&) = delete;

    bool owned() const { return owned_; }

private:
    HANDLE mutex_;
    bool owned_ = false;
};

bool all_digits(std::u16string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Whether name is a temporary file of the target's: "<target name>.<process>-<number>.tmp".
bool is_temporary_of(std::u16string_view target_name, std::u16string_view name) {
    const std::u16string_view end = u".tmp";
    // The length test comes first, so the index and substr calls below stay in range. For the
    // target "a.dat", the name "a.dat.12-3.tmp" leaves "12-3" as the middle.
    if (name.size() <= target_name.size() + 1 + end.size() ||
        fold_case(std::u16string(name.substr(0, target_name.size()))) != fold_case(std::u16string(target_name)) ||
        name[target_name.size()] != u'.' || name.substr(name.size() - end.size()) != end)
        return false;
    const std::u16string_view middle =
        name.substr(target_name.size() + 1, name.size() - target_name.size() - 1 - end.size());
    const std::size_t dash = middle.find(u'-');
    return dash != std::u16string_view::npos && all_digits(middle.substr(0, dash)) &&
           all_digits(middle.substr(dash + 1));
}

// Removes what writers that died before their rename left beside the target. The caller holds
// the target's writer lock, so none of these files is being written.
void remove_stale_temporaries(const std::u16string& target) {
    const std::size_t separator = target.find_last_of(u'\\');
    // The folder keeps its final backslash, because the search returns bare file names that are
    // appended to it.
    const std::u16string folder =
        separator == std::u16string::npos ? std::u16string() : target.substr(0, separator + 1);
    const std::u16string name = target.substr(folder.size());
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((target + u".*-*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // The wildcard also matches names such as "a.dat.old-1.tmp"; the exact test keeps those
        // from being deleted.
        if (is_temporary_of(name, found.cFileName))
            DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// A name beside the target that no other writer uses: this process's id and its own count.
std::u16string temporary_name(const std::u16string& target) {
    static LONG count = 0;
    // The atomic count gives two threads of one process different numbers. The form built here
    // must stay the one that is_temporary_of recognises, or leftovers would not be removed.
    const LONG number = atomic_increment(count);
    std::u16string name = target + u".";
    append_int(name, static_cast<int>(GetCurrentProcessId())) += u"-";
    return append_int(name, static_cast<int>(number)) += u".tmp";
}

}  // namespace

bool write_whole_file(std::u16string_view path, const std::function<bool(ByteWriter&)>& fill) {
    // The path is expanded once, so the lock, the temporary file and the rename all use the same
    // name.
    const std::u16string target = expand_path(std::u16string(path));
    const FileWriterLock lock(target);
    if (!lock.owned())
        return false;
    // The stream opened for this test is a temporary object that closes at the end of the
    // condition, so it does not hold the target open during the rename.
    if (FileInfo(target).exists() && !FileStream(target, 0).is_open())
        return false;
    remove_stale_temporaries(target);
    const std::u16string temporary = temporary_name(target);
    bool written = false;
    {
        // This scope closes the file before the rename or the deletion. The writer is declared
        // after the file and so destroyed first, while its final flush still has an open file.
        FileStream file(temporary, 1);
        if (!file.is_open())
            return false;
        BufferedWriter writer(file, 4096);
        // The order matters: the waiting bytes reach the file before the file itself is flushed.
        // failed() catches a short write that fill ignored.
        written = fill(writer) && writer.flush() && !writer.failed() && file.flush();
    }
    // The rename reaches the medium with its folder, so that after a power cut the target is the
    // new file or the old one, whole.
    if (!written ||
        !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}
