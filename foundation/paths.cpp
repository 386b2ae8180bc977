#include "foundation/paths.h"

#include "foundation/conversions.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/shell_exec.h"
#include "platform/window/window.h"

#include <mutex>

namespace {

constexpr DWORD PATH_BUFFER = 1024;

bool is_separator(char16_t ch) { return ch == u'\\' || ch == u'/'; }

// Index of the last separator, or npos.
std::size_t last_separator(const std::u16string& path) { return path.find_last_of(u"\\/"); }

struct ModulePath {
    std::u16string full;
    std::u16string directory;
    std::u16string name;
};

// Worked out once. A path too long to take is fatal, and the fatal report opens the log, whose
// name is made from this path: while it is being worked out, the thread doing so sees an empty
// path instead of entering itself again.
const ModulePath& module_path() {
    static const ModulePath empty;
    static ModulePath cache;
    static std::once_flag once;
    thread_local bool working = false;
    if (working)
        return empty;
    // Other threads wait here until the cache is filled. For \Apps\Demo\shell.exe the directory
    // becomes \Apps\Demo and the name shell.exe; the directory loses its final slash because the
    // text after %app_path% brings its own.
    std::call_once(once, [] {
        working = true;
        cache.full = get_app_path();
        cache.directory = strip_trailing_slash(dir_part(cache.full));
        cache.name = name_part(cache.full);
        working = false;
    });
    return cache;
}

struct Macro {
    const char16_t* text;
    int csidl;  // 0: a part of the module path
};

// macro_value() picks rows 0 to 2 by position, so they must stay first and in this order. Rows
// after them need a CSIDL.
constexpr Macro MACROS[] = {
    {u"%app_full_name%", 0},
    {u"%app_path%", 0},
    {u"%app_name%", 0},
    {u"%my_documents%", CSIDL_PERSONAL},
    {u"%windows%", CSIDL_WINDOWS},
    {u"%startup%", CSIDL_STARTUP},
    {u"%programs%", CSIDL_PROGRAMS},
    {u"%start_menu%", CSIDL_STARTMENU},
    {u"%program_files%", CSIDL_PROGRAM_FILES},
};

std::u16string macro_value(std::size_t index) {
    const ModulePath& m = module_path();
    switch (index) {
    case 0: return m.full;
    case 1: return m.directory;
    case 2: return m.name;
    default: return special_folder_path(MACROS[index].csidl);
    }
}

}  // namespace

std::u16string get_app_path() {
    char16_t buffer[PATH_BUFFER] = {};
    const DWORD length = GetModuleFileNameW(0, buffer, PATH_BUFFER);
    // A path that was cut off is reported with a length equal to the buffer size, so 1023
    // characters is the longest accepted. A failed call reports 0 and gives an empty path.
    if (length >= PATH_BUFFER)
        fatal_error(u"get_app_path()", u"path is more then MAX_PATH long");
    return std::u16string(buffer, length);
}

std::u16string special_folder_path(int csidl) {
    LPITEMIDLIST items = nullptr;
    if (SHGetSpecialFolderLocation(0, csidl, &items) != S_OK || !items)
        return {};
    char16_t buffer[PATH_BUFFER] = {};
    const BOOL converted = SHGetPathFromIDListW(items, buffer);
    // The shell allocates the item list and the caller must free it. That happens after the
    // conversion, which still reads it, and whether or not the conversion worked.
    CoTaskMemFree(items);
    return converted ? std::u16string(buffer) : std::u16string();
}

// For "%app_path%/pages.db" start becomes 10, out holds the module directory, and the loop adds
// "\pages.db". The value put in is not searched for macros again, and a macro further along stays
// as literal text. A folder the shell can't supply leaves just the rest of the path.
std::u16string expand_path_macros(const std::u16string& path) {
    std::u16string out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < std::size(MACROS); ++i) {
        if (starts_with(path, MACROS[i].text)) {
            out = macro_value(i);
            start = wide_view(MACROS[i].text).size();
            break;
        }
    }
    for (std::size_t i = start; i < path.size(); ++i)
        out += is_separator(path[i]) ? u'\\' : path[i];
    return out;
}

std::u16string expand_path(const std::u16string& path) { return expand_path_macros(path); }

bool starts_with(const std::u16string& text, const std::u16string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool strip_prefix(const std::u16string& text, const std::u16string& prefix, std::u16string& rest) {
    if (!starts_with(text, prefix))
        return false;
    rest = text.substr(prefix.size());
    return true;
}

std::u16string append_char(const std::u16string& text, char16_t ch) { return text + ch; }

// Takes off one separator at most, so "\" becomes empty and a doubled one at the end leaves one
// behind.
std::u16string strip_trailing_slash(const std::u16string& path) {
    if (!path.empty() && is_separator(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

// Keeps the separator, so dir_part() and name_part() together give back the whole path: "\a\b.txt"
// splits into "\a\" and "b.txt".
std::u16string dir_part(const std::u16string& path) {
    const std::size_t pos = last_separator(path);
    return pos == std::u16string::npos ? std::u16string() : path.substr(0, pos + 1);
}

std::u16string name_part(const std::u16string& path) {
    const std::size_t pos = last_separator(path);
    return pos == std::u16string::npos ? path : path.substr(pos + 1);
}

// The slash must go first, or "\a\b\" would be its own parent; this way it gives "\a\".
std::u16string parent_dir(const std::u16string& path) { return dir_part(strip_trailing_slash(path)); }

// Gives the index of the dot, 4 for "\a\b.txt". A dot before the last separator belongs to a
// folder, so "\v1.2\readme" gives -1.
int extension_pos(const std::u16string& path) {
    const std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string::npos)
        return -1;
    const std::size_t separator = last_separator(path);
    if (separator != std::u16string::npos && dot < separator)
        return -1;
    return static_cast<int>(dot);
}

std::u16string strip_extension(const std::u16string& path) {
    const int pos = extension_pos(path);
    return pos < 0 ? path : path.substr(0, static_cast<std::size_t>(pos));
}

std::u16string base_name(const std::u16string& path) { return strip_extension(name_part(path)); }

std::u16string join_path(const std::u16string& dir, const std::u16string& name) {
    // An empty directory adds no separator, which keeps a relative name relative.
    if (dir.empty())
        return name;
    return strip_trailing_slash(dir) + u'\\' + name;
}

// A form for comparing only: macros, slash direction, one trailing slash and letter case no longer
// count. It is pure text work, so "." and ".." parts are not resolved.
std::u16string normalized_path(const std::u16string& path) {
    return to_lower(strip_trailing_slash(expand_path_macros(path)));
}

bool same_path(const std::u16string& a, const std::u16string& b) { return normalized_path(a) == normalized_path(b); }

std::u16string replace_all(const std::u16string& text, const std::u16string& pattern,
                           const std::u16string& replacement) {
    // An empty pattern is found at every position without moving from forward, so the loop would
    // not end.
    if (pattern.empty())
        return text;
    std::u16string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(pattern); at != std::u16string::npos; at = text.find(pattern, from)) {
        out.append(text, from, at - from);
        out += replacement;
        // The search goes on behind the match, so replaced text is not matched again: "aaa" with
        // "aa" replaced by "a" gives "aa".
        from = at + pattern.size();
    }
    out.append(text, from);
    return out;
}

std::u16string remove_chars(const std::u16string& text, const std::u16string& set) {
    std::u16string out;
    for (char16_t ch : text) {
        if (set.find(ch) == std::u16string::npos)
            out += ch;
    }
    return out;
}

HMODULE load_library(const std::u16string& path) { return LoadLibraryW(expand_path(path).c_str()); }

void free_module(HMODULE& module) {
    if (module)
        FreeLibrary(module);
    // The caller's handle is cleared through the reference, so a repeated call does nothing.
    module = 0;
}

void close_handle_if_valid(HANDLE handle) {
    // Zero is not filtered here; execute_file() tests for it before calling.
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
}

FileInfo::FileInfo(const std::u16string& searched) : path(searched) {
    WIN32_FIND_DATAW data{};
    // A directory search finds no folder whose name ends in a slash, so the slash is removed for
    // the search while path keeps the caller's spelling. If nothing is found, attributes keeps its
    // default and exists() is false.
    const HANDLE search = FindFirstFileW(expand_path_macros(strip_trailing_slash(path)).c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        attributes = data.dwFileAttributes;
        // Widened before the shift, which would otherwise lose the high half: high 1 and low 0
        // make 4294967296.
        size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        FILETIME local{};
        FileTimeToLocalFileTime(&data.ftCreationTime, &local);
        creation_time = DateTime(local);
        FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
        last_write_time = DateTime(local);
        FindClose(search);
    }
    last_error = GetLastError();
}

bool find_installed_app(const std::u16string& app, const std::u16string& file, std::u16string& out) {
    out.clear();  // a failed read leaves out as it was
    registry_get_string(u"HKEY_LOCAL_MACHINE\\Software\\Apps\\" + app, u"InstallDir", out);
    // Testing the text instead of the call's result covers a missing value and an empty one alike.
    if (out.empty())
        return false;
    out += u'\\';
    out += file;
    return FileInfo(out).exists();
}

bool execute_file(const std::u16string& file, const std::u16string& parameters) {
    const std::u16string expanded = expand_path(file);
    log() << u"execute_file(" << expanded << u"} {" << parameters << u")\n";
    SHELLEXECUTEINFOW info{};
    info.cbSize = 60;
    // Asks for the process handle, which is then ours to close; closing it does not stop the
    // program. The handle can be zero even on success, when no new process was started.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    // info holds bare pointers, so expanded must live until ShellExecuteExW returns.
    info.lpFile = expanded.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    const bool started = ShellExecuteExW(&info) != FALSE;
    if (started && info.hProcess)
        close_handle_if_valid(info.hProcess);
    return started;
}
