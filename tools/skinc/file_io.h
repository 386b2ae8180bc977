#pragma once
// The compiler's files: inputs read whole within a size limit, and outputs that replace their
// targets only once every one of them is written.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Reads a regular file of at most `limit` bytes; false with the reason (a folder, a device or
// pipe, too large, or the system's answer) when it cannot.
bool read_regular_file(const std::filesystem::path& path, std::size_t limit, std::string& out, std::string& error);

// Outputs staged in unique temporary files beside their targets. commit() renames them over
// the targets in the order they were added and syncs the folders; whatever is not committed
// is removed, so a failed run leaves the old files as they were.
class StagedFiles {
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles();

    // False with the reason when the bytes cannot be written, or the target is staged already.
    bool add(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes, std::string& error);
    bool commit(std::string& error);

private:
    struct Staged {
        std::filesystem::path target;
        std::filesystem::path temporary;
    };
    std::vector<Staged> staged_;
};

// Whether both paths name one existing file.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);
