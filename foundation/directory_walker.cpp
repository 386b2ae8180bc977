/*
 * Walks a folder in two passes, first reporting files that match one mask, then sub-folders that
 * match another, and, when asked, recursing into a sub-folder right after reporting it. A visitor
 * steers the walk through its return values; FileCollector simply gathers both kinds of path. Each
 * pass owns a Search, whose destructor closes the find handle on early returns too.
 */
#include "foundation/directory_walker.h"

#include "foundation/paths.h"
#include "platform/files.h"

bool FileSearchVisitor::on_file(const std::u16string&) { return true; }

bool FileSearchVisitor::on_folder(const std::u16string&) { return true; }

bool FileCollector::on_file(const std::u16string& path) {
    files.push_back(path);
    return true;
}

bool FileCollector::on_folder(const std::u16string& path) {
    folders.push_back(path);
    return true;
}

void close_find(HANDLE& search) {
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    search = INVALID_HANDLE_VALUE;
}

namespace {

// One search, closed when it goes out of scope.
class Search {
public:
    explicit Search(const std::u16string& pattern) {
        // Macros are expanded only for the system call. The call sits in the body because data_ is
        // initialised after handle_, and its {} would wipe an entry filled in from the initialiser
        // list.
        handle_ = FindFirstFileW(expand_path_macros(pattern).c_str(), &data_);
    }
    ~Search() { close_find(handle_); }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    bool found() const { return handle_ != INVALID_HANDLE_VALUE; }
    const WIN32_FIND_DATAW& entry() const { return data_; }
    bool next() { return FindNextFileW(handle_, &data_) != FALSE; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data_{};
};

std::u16string pattern_of(const std::u16string& folder, const std::u16string& mask) {
    return folder.empty() ? mask : join_path(folder, mask);
}

bool is_directory(const WIN32_FIND_DATAW& entry) { return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

bool is_dot_name(const std::u16string& name) { return name == u"." || name == u".."; }

}  // namespace

bool walk_directory(FileSearchVisitor& visitor, const std::u16string& folder, const std::u16string& file_mask,
                    const std::u16string& folder_mask, bool recursive) {
    Search files(pattern_of(folder, file_mask));
    for (bool more = files.found(); more; more = files.next()) {
        // A file mask such as * matches folders as well.
        if (is_directory(files.entry()))
            continue;
        if (!visitor.on_file(join_path(folder, files.entry().cFileName)))
            return true;
    }
    Search folders(pattern_of(folder, folder_mask));
    for (bool more = folders.found(); more; more = folders.next()) {
        const WIN32_FIND_DATAW& entry = folders.entry();
        const std::u16string name = entry.cFileName;
        if (!is_directory(entry) || is_dot_name(name))
            continue;
        const std::u16string path = join_path(folder, name);
        if (!visitor.on_folder(path))
            return true;
        // The result is not used: a visitor returning false below ends only that level, and this
        // loop goes on with the next sibling. Folders that fail folder_mask are not entered, so
        // files beneath them go unreported.
        if (recursive && (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
            walk_directory(visitor, path, file_mask, folder_mask, recursive);
    }
    return true;
}
