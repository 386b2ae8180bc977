#pragma once
// Path macros ("%app_path%/pages.db"), the module's own path, string utilities on paths, module
// loading, file information, installed applications and starting files through the shell.
#include <string>

#include "foundation/date_time.h"
#include "platform/types.h"

std::u16string get_app_path();
std::u16string special_folder_path(int csidl);
// Replaces a macro at the very start (exact case) and writes every '/' as '\'.
std::u16string expand_path_macros(const std::u16string& path);
std::u16string expand_path(const std::u16string& path);

// A separator is '\' or '/'.
bool starts_with(const std::u16string& text, const std::u16string& prefix);
bool strip_prefix(const std::u16string& text, const std::u16string& prefix, std::u16string& rest);
std::u16string append_char(const std::u16string& text, char16_t ch);
std::u16string strip_trailing_slash(const std::u16string& path);
std::u16string dir_part(const std::u16string& path);
std::u16string name_part(const std::u16string& path);
std::u16string parent_dir(const std::u16string& path);
int extension_pos(const std::u16string& path);
std::u16string strip_extension(const std::u16string& path);
std::u16string base_name(const std::u16string& path);
std::u16string join_path(const std::u16string& dir, const std::u16string& name);
std::u16string normalized_path(const std::u16string& path);
bool same_path(const std::u16string& a, const std::u16string& b);
// An empty pattern leaves the text as it is.
std::u16string replace_all(const std::u16string& text, const std::u16string& pattern,
                           const std::u16string& replacement);
std::u16string remove_chars(const std::u16string& text, const std::u16string& set);

HMODULE load_library(const std::u16string& path);
void free_module(HMODULE& module);
void close_handle_if_valid(HANDLE handle);

// What one directory search says of a path.
struct FileInfo {
    explicit FileInfo(const std::u16string& path);
    bool exists() const { return attributes != 0xFFFFFFFFu; }

    std::u16string path;
    DWORD attributes = 0xFFFFFFFFu;
    DWORD last_error = 0;
    ULONGLONG size = 0;
    DateTime creation_time;
    DateTime last_write_time;
};

// Looks the program's folder up under HKEY_LOCAL_MACHINE\Software\Apps\<app>\InstallDir; out
// receives that folder, '\' and file even when the file is not there.
bool find_installed_app(const std::u16string& app, const std::u16string& file, std::u16string& out);
// Opens a file or starts a program through the shell.
bool execute_file(const std::u16string& file, const std::u16string& parameters);
