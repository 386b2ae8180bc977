// A writer of whole files for the tests of the stores, run as real processes of a device:
//   store_writer PATH TAG SECONDS [fail]
// replaces the device file PATH with version after version of a self-checking record (see
// tests/tools/whole_record.h) for SECONDS seconds. After each write that answered true it appends
// the version's number to PATH.done, and makes it reach the medium. With "fail" every write gives
// up half way through its record.
#include <chrono>
#include <string>

#include "foundation/archive.h"
#include "foundation/file_stream.h"
#include "platform/utf8.h"
#include "tests/tools/whole_record.h"

int main(int argc, char** argv) {
    if (argc < 4)
        return 2;
    const std::u16string path = from_utf8(argv[1]);
    const char tag = argv[2][0];
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoi(argv[3]) * 1000);
    const bool failing = argc > 4 && std::string(argv[4]) == "fail";
    FileStream done(path + u".done", 2);
    for (std::uint32_t version = 1; std::chrono::steady_clock::now() < end; ++version) {
        const std::vector<BYTE> record = whole_record(tag, version);
        const bool written = write_whole_file(path, [&](ByteWriter& writer) {
            if (failing)
                return writer.write(record.data(), static_cast<int>(record.size() / 2)) > 0 && false;
            return writer.write(record.data(), static_cast<int>(record.size())) == static_cast<int>(record.size());
        });
        if (written == failing)
            return 1;
        if (written) {
            const std::string line = std::to_string(version) + "\n";
            done.write(line.data(), static_cast<int>(line.size()));
            done.flush();
        }
    }
    return 0;
}
