#pragma once
// What a device module ("*.dll", "*.cpl" in \Windows) gets from the process that loads it. A
// module is a shared object that links no platform of its own: LoadLibraryW hands it this
// table through its export "orv_module_attach", so that every call it makes runs on the loading
// process's platform and the handles it answers are valid there.
//
// Exports looked up by ordinal (GetProcAddress with a number below 0x10000 in place of a name)
// are named "orv_ordinal_" followed by the ordinal in decimal ("orv_ordinal_2").
#include <string>

#include "platform/kernel.h"
#include "platform/registry.h"

struct ModulePlatform {
    DWORD size;  // sizeof(ModulePlatform) of the loading process
    void (*set_last_error)(DWORD error);
    LONG (*reg_create_key)
    (HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR key_class, DWORD options, REGSAM access,
     LPSECURITY_ATTRIBUTES security, HKEY* result, LPDWORD disposition);
    LONG (*reg_open_key)(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM access, HKEY* result);
    LONG (*reg_close_key)(HKEY key);
    LONG (*reg_query_value)(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
    LONG (*reg_set_value)(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
    BOOL (*create_process)
    (LPCWSTR application, LPWSTR command_line, LPSECURITY_ATTRIBUTES process_attributes,
     LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit_handles, DWORD creation_flags, LPVOID environment,
     LPCWSTR current_directory, STARTUPINFOW* startup_info, PROCESS_INFORMATION* process_information);
    BOOL (*close_handle)(HANDLE handle);
    HMODULE (*get_module_handle)(LPCWSTR name);
    // Null in a process without icons and windows.
    HICON (*load_icon)(HINSTANCE instance, LPCWSTR name);
    BOOL (*destroy_icon)(HICON icon);
    int (*message_box)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
};

// Called once by the icon functions of the loading process, before it loads any module.
void module_platform_set_ui(HICON (*load_icon)(HINSTANCE, LPCWSTR), BOOL (*destroy_icon)(HICON),
                            int (*message_box)(HWND, LPCWSTR, LPCWSTR, UINT));

using ModuleAttachProc = void (*)(const ModulePlatform* platform);
inline constexpr char MODULE_ATTACH_EXPORT[] = "orv_module_attach";

inline std::string module_ordinal_export(unsigned ordinal) { return "orv_ordinal_" + std::to_string(ordinal); }
// True when a procedure "name" handed to GetProcAddress is an ordinal.
inline bool is_ordinal_name(const void* name) { return reinterpret_cast<std::uintptr_t>(name) < 0x10000; }
