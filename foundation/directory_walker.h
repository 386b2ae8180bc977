#pragma once
// Lists the files and sub-folders of a folder that match two masks, depth first. Reported paths
// keep the folder text as given, path macro included.
#include <string>
#include <vector>

#include "platform/types.h"

class FileSearchVisitor {
public:
    // Return false to end the walk of the current folder level.
    virtual bool on_file(const std::u16string& path);
    virtual bool on_folder(const std::u16string& path);
    virtual ~FileSearchVisitor() = default;
};

class FileCollector : public FileSearchVisitor {
public:
    bool on_file(const std::u16string& path) override;
    bool on_folder(const std::u16string& path) override;

    std::vector<std::u16string> files;
    std::vector<std::u16string> folders;
};

// Always true. A recursive walk does not descend into a folder reached through a symbolic
// link, so a link back into the tree cannot make it loop.
bool walk_directory(FileSearchVisitor& visitor, const std::u16string& folder, const std::u16string& file_mask,
                    const std::u16string& folder_mask, bool recursive);
void close_find(HANDLE& search);
