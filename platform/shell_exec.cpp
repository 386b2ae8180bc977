// Program execution through the shell, and the special folders of the device.
#include "platform/shell_exec.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/case_map.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/shortcut_file.h"

namespace {

// The shell's answers in hInstApp: above 32 on success.
constexpr std::uintptr_t STARTED = 42;
// Failure answers stay at or below 32. They travel in hInstApp beside the last error, which
// refuse() sets from a separate code.
constexpr std::uintptr_t FILE_NOT_FOUND = 2;
constexpr std::uintptr_t NO_ASSOCIATION = 31;

// The texts are string literals, so callers may keep the pointer but must not free it. An id
// outside the list gives null, and each caller turns that into its own kind of error.
const char16_t* folder_of(int csidl) {
    switch (csidl) {
    case CSIDL_DESKTOP: return u"\\";
    case CSIDL_PROGRAMS: return u"\\Windows\\Start Menu\\Programs";
    case CSIDL_PERSONAL: return u"\\My Documents";
    case CSIDL_STARTUP: return u"\\Windows\\StartUp";
    case CSIDL_STARTMENU: return u"\\Windows\\Start Menu";
    case CSIDL_WINDOWS: return u"\\Windows";
    case CSIDL_PROGRAM_FILES: return u"\\Program Files";
    default: return nullptr;
    }
}

// Creates every missing level of a device folder.
void create_folders(const std::u16string& folder) {
    // The search starts at 1 to skip the root's backslash. For "\Windows\Start Menu\Programs" the
    // passes create "\Windows", then "\Windows\Start Menu", then the whole path, since substr up
    // to npos takes everything. Parents must come first. The results are ignored because a level
    // that already exists is no obstacle.
    for (std::size_t at = folder.find(u'\\', 1);; at = folder.find(u'\\', at + 1)) {
        CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
        if (at == std::u16string::npos)
            break;
    }
}

// Only the file name is folded, so extension has to be passed in folded form, as ".exe" and ".lnk"
// are. A name that consists of the extension alone does not match.
bool has_extension(const std::u16string& file, const std::u16string& extension) {
    const std::u16string name = fold_case(file);
    return name.size() > extension.size() &&
           name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

bool is_program(const std::u16string& file, const std::string& host) {
    struct stat info {};
    // Directories usually carry the execute permission, so without the regular-file test access()
    // below would take a folder for a program.
    if (stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // A device program copied to the host may lack the execute bit, so its extension is enough.
    return access(host.c_str(), X_OK) == 0 || has_extension(file, u".exe");
}

// The default value (a REG_SZ) of a key under HKEY_CLASSES_ROOT, or empty.
std::u16string class_text(const std::u16string& sub_key) {
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, sub_key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    DWORD type = 0;
    DWORD size = 0;
    std::u16string text;
    // The first query only learns type and size. Anything but a string of at least one whole
    // character reads as empty.
    if (RegQueryValueExW(key, u"", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ && size >= 2) {
        // Whole characters for every byte, an odd last one included; the text ends at the
        // characters read or at its terminator.
        std::u16string buffer((size + 1) / 2, u'\0');
        // Size in, bytes read out: a 7-byte value gets a buffer of (7 + 1) / 2 = 4 characters,
        // offered as 8 bytes, so the odd byte still fits.
        DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(char16_t));
        if (RegQueryValueExW(key, u"", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) ==
            ERROR_SUCCESS) {
            buffer.resize(std::min<std::size_t>(bytes / 2, buffer.size()));
            text = buffer.substr(0, buffer.find(u'\0'));
        }
    }
    // Reached whether or not the queries succeeded, so the key opened above is closed on both
    // outcomes.
    RegCloseKey(key);
    return text;
}

// Splits a registered command ("\Windows\viewer.exe" "%1") into its program and its command
// line, with %1 standing for the file.
bool association(const std::u16string& file, std::u16string& program, std::u16string& line) {
    const std::size_t point = file.find_last_of(u'.');
    const std::size_t separator = file.find_last_of(u"\\/");
    // A point before the last separator belongs to a folder: "\notes.old\readme" has no extension
    // and so no association.
    if (point == std::u16string::npos || (separator != std::u16string::npos && point < separator))
        return false;
    const std::u16string type = class_text(file.substr(point));
    // The class becomes one level of the key path below; a backslash in it would lead to a deeper
    // key, so such a class counts as none.
    if (type.empty() || type.find(u'\\') != std::u16string::npos)
        return false;
    const std::u16string command = class_text(type + u"\\Shell\\Open\\Command");
    if (command.empty())
        return false;
    std::size_t rest = 0;
    if (command[0] == u'"') {
        const std::size_t end = command.find(u'"', 1);
        // A quote that is never closed makes the rest of the command the program and leaves no
        // arguments.
        program = command.substr(1, end == std::u16string::npos ? std::u16string::npos : end - 1);
        rest = end == std::u16string::npos ? command.size() : end + 1;
    } else {
        // Without quotes the program ends at the first blank, so a path such as "\Program
        // Files\a.exe" has to be registered in quotes to stay whole.
        rest = command.find(u' ');
        program = command.substr(0, rest);
        rest = rest == std::u16string::npos ? command.size() : rest;
    }
    const std::size_t arguments = command.find_first_not_of(u' ', rest);
    // This overwrites what the caller had in line; from here on it holds the registered arguments
    // only.
    line = arguments == std::u16string::npos ? std::u16string() : command.substr(arguments);
    // Only the first %1 is replaced, and quotes around it stay: for "\My Documents\a.txt" the
    // arguments "%1" in quotes become that path in quotes. Without a placeholder the path is
    // appended as it is, unquoted.
    const std::size_t placeholder = line.find(u"%1");
    if (placeholder == std::u16string::npos)
        line += (line.empty() ? u"" : u" ") + file;
    else
        line.replace(placeholder, 2, file);
    return !program.empty();
}

// A bare program name ("iexplore.exe") is one of the phone's own, in \Windows.
std::u16string in_windows(const std::u16string& file) {
    // An empty name must stay empty: with the prefix it would become the "\Windows\" folder and
    // could pass exists().
    if (file.empty() || file.find_first_of(u"\\/") != std::u16string::npos)
        return file;
    return u"\\Windows\\" + file;
}

bool exists(const std::u16string& file) {
    // Any kind of entry counts, folders included; is_program() sorts those out later. A path
    // without a host counterpart counts as absent.
    const std::string host = file.empty() ? std::string() : device_to_host_path(file);
    return !host.empty() && access(host.c_str(), F_OK) == 0;
}

// The common failure exit of ShellExecuteExW. It takes a null info because the argument check
// there uses it too, and returns FALSE so that callers can return its result directly.
BOOL refuse(SHELLEXECUTEINFOW* info, DWORD error, std::uintptr_t answer) {
    if (info)
        info->hInstApp = static_cast<HINSTANCE>(answer);
    SetLastError(error);
    return FALSE;
}

}  // namespace

BOOL SHGetSpecialFolderPath(HWND, LPWSTR path, int csidl, BOOL create) {
    const char16_t* folder = folder_of(csidl);
    if (!folder || !path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (create)
        create_folders(folder);
    const std::size_t length = std::char_traits<char16_t>::length(folder);
    // The length leaves out the terminator, hence the + 1. The longest folder, "\Windows\Start
    // Menu\Programs", has 28 characters and copies 58 bytes, well within the MAX_PATH characters
    // the caller provides.
    std::memcpy(path, folder, (length + 1) * sizeof(char16_t));
    return TRUE;
}

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* items) {
    const char16_t* folder = folder_of(csidl);
    // The output pointer is checked first so that it can be cleared before the other failures;
    // after those the caller finds null there.
    if (!items)
        return E_INVALIDARG;
    *items = nullptr;
    if (!folder)
        return E_INVALIDARG;
    const std::size_t bytes = (std::char_traits<char16_t>::length(folder) + 1) * sizeof(char16_t);
    // The block belongs to the caller on success. Its content is plain terminated UTF-16 text,
    // which SHGetPathFromIDListW relies on when it casts the list back.
    void* block = CoTaskMemAlloc(bytes);
    if (!block)
        return E_OUTOFMEMORY;
    std::memcpy(block, folder, bytes);
    *items = static_cast<LPITEMIDLIST>(block);
    return S_OK;
}

BOOL SHGetPathFromIDListW(LPCITEMIDLIST items, LPWSTR path) {
    if (!items || !path)
        return FALSE;
    const auto* folder = reinterpret_cast<const char16_t*>(items);
    const std::size_t length = std::char_traits<char16_t>::length(folder);
    // The terminator needs a place too, so 259 characters are the longest path that passes.
    if (length >= MAX_PATH)
        return FALSE;
    std::memcpy(path, folder, (length + 1) * sizeof(char16_t));
    return TRUE;
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
    if (!info || !info->lpFile || !*info->lpFile)
        return refuse(info, ERROR_INVALID_PARAMETER, FILE_NOT_FOUND);
    // Cleared before the remaining checks, so a refusal further down leaves no stale handle for
    // the caller to close.
    info->hProcess = 0;
    if (info->lpVerb && *info->lpVerb && fold_case(info->lpVerb) != u"open")
        return refuse(info, ERROR_NO_ASSOCIATION, NO_ASSOCIATION);
    std::u16string file = in_windows(info->lpFile);
    std::u16string line = info->lpParameters ? info->lpParameters : u"";
    if (!exists(file))
        return refuse(info, ERROR_FILE_NOT_FOUND, FILE_NOT_FOUND);
    // A shortcut opens what its command names, with the command's arguments before the caller's.
    if (has_extension(file, u".lnk")) {
        std::u16string arguments;
        // With "22#\Windows\camera.exe -a" in the shortcut and "-b" from the caller, file becomes
        // "\Windows\camera.exe" and line "-a -b". An unreadable or unresolved shortcut gives an
        // empty file, which the next check refuses. The step runs once, so a shortcut naming
        // another shortcut is not followed.
        file = shortcut_text_command(read_shortcut_file(file), registry_registered_command, arguments);
        line = joined_arguments(arguments, line);
        if (!exists(file))
            return refuse(info, ERROR_FILE_NOT_FOUND, FILE_NOT_FOUND);
    }
    // Computed only now because a shortcut may have replaced file.
    const std::string host = device_to_host_path(file);
    std::u16string program = file;
    // For a program the association is not consulted, so program and line keep their values; for a
    // document association() rewrites both.
    if (!is_program(file, host) && !association(file, program, line))
        return refuse(info, ERROR_NO_ASSOCIATION, NO_ASSOCIATION);
    PROCESS_INFORMATION process{};
    // The command line is passed as a writable buffer, hence data() on a local string.
    // GetLastError() is read as an argument, before refuse() sets the last error.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process))
        return refuse(info, GetLastError(), FILE_NOT_FOUND);
    // Callers are only ever offered the process handle, so the thread's is closed here. The
    // process handle passes to the caller with SEE_MASK_NOCLOSEPROCESS and is closed otherwise;
    // closing it does not end the process.
    CloseHandle(process.hThread);
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
        info->hProcess = process.hProcess;
    else
        CloseHandle(process.hProcess);
    info->hInstApp = static_cast<HINSTANCE>(STARTED);
    return TRUE;
}
