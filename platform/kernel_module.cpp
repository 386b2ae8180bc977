// Modules: shared objects loaded with dlopen; bare names resolve in \Windows.
#include <dlfcn.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/case_map.h"
#include "platform/device.h"
#include "platform/handle_table.h"
#include "platform/kernel.h"
#include "platform/module_abi.h"
#include "platform/registry.h"
#include "platform/utf8.h"

namespace {

// Loads shared objects as device modules, hands out handles for them and finds their procedures
// and paths. LoadLibraryW maps a device path to a host path, then either reuses the entry in
// g_loaded or opens the library, attaches it and registers a ModuleObject. FreeLibrary counts the
// loads down and drops the entry at zero; the library closes when the last shared pointer to its
// object goes. The program itself is a ModuleObject with a null library. g_mutex covers g_loaded,
// g_program and the reference counts.
class ModuleObject : public KernelObject {
public:
    ModuleObject(void* library, std::string host_path, std::u16string device_path)
        : library_(library), host_path_(std::move(host_path)), device_path_(std::move(device_path)) {}
    ~ModuleObject() override {
        if (library_)
            dlclose(library_);
    }

    void* library() const { return library_; }
    const std::string& host_path() const { return host_path_; }
    const std::u16string& device_path() const { return device_path_; }
    // Counts loads, not handles: a second LoadLibraryW of the same host path returns the same
    // handle and raises this.
    int references = 1;

private:
    void* library_;
    std::string host_path_;
    std::u16string device_path_;
};

std::mutex g_mutex;
std::map<std::string, HANDLE> g_loaded;  // host path -> handle
HMODULE g_program = 0;

bool has_separator(const std::u16string& name) { return name.find_first_of(u"\\/") != std::u16string::npos; }

std::u16string file_name(const std::u16string& path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

// The program's own module, made on first use.
HMODULE program_module() {
    // Callers hold g_mutex, so two threads cannot both create the object.
    if (!g_program)
        g_program = handle_add(std::make_shared<ModuleObject>(nullptr, std::string(), std::u16string()));
    return g_program;
}

void* symbol(HMODULE module, const char* name) {
    std::string ordinal;
    if (name && is_ordinal_name(name)) {
        // The string is declared outside this block because name points into it until dlsym has
        // run.
        ordinal = module_ordinal_export(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name)));
        name = ordinal.c_str();
    }
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Stays in place for module 0 and for the program's own module, whose library is null. Modules
    // opened with RTLD_LOCAL are not searched through it.
    void* library = RTLD_DEFAULT;
    if (module) {
        const auto object = handle_get_as<ModuleObject>(module);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        if (object->library())
            library = object->library();
    }
    void* found = dlsym(library, name);
    if (!found)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return found;
}

ModulePlatform& module_platform() {
    // The entries are positional and must follow the field order of ModulePlatform. The null ones
    // at the end wait for module_platform_set_ui.
    static ModulePlatform table{sizeof(ModulePlatform), SetLastError,     RegCreateKeyExW,   RegOpenKeyExW,
                                RegCloseKey,           RegQueryValueExW, RegSetValueExW,    CreateProcessW,
                                CloseHandle,           GetModuleHandleW, nullptr,           nullptr,
                                nullptr};
    return table;
}

// A device module makes its platform calls through the loading process's table.
void attach_module(void* library) {
    // The export is optional: a library without it loads normally and simply gets no table.
    void* attach = dlsym(library, MODULE_ATTACH_EXPORT);
    if (!attach)
        return;
    ModuleAttachProc procedure = nullptr;
    // Copies the bits, since standard C++ does not promise a cast from an object pointer to a
    // function pointer.
    std::memcpy(&procedure, &attach, sizeof procedure);
    procedure(&module_platform());
}

FARPROC as_procedure(void* address) {
    FARPROC procedure = nullptr;
    static_assert(sizeof procedure == sizeof address);
    std::memcpy(&procedure, &address, sizeof procedure);
    return procedure;
}

}  // namespace

void module_platform_set_ui(HICON (*load_icon)(HINSTANCE, LPCWSTR), BOOL (*destroy_icon)(HICON),
                            int (*message_box)(HWND, LPCWSTR, LPCWSTR, UINT)) {
    // Changes the one static table in place, so a module attached earlier sees the new entries
    // through the pointer it was given.
    ModulePlatform& table = module_platform();
    table.load_icon = load_icon;
    table.destroy_icon = destroy_icon;
    table.message_box = message_box;
}

HMODULE LoadLibraryW(LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A bare "notes.dll" becomes "\Windows\notes.dll"; a name with either kind of slash is kept as
    // it is.
    std::u16string device_path = name;
    if (!has_separator(device_path))
        device_path = u"\\Windows\\" + device_path;
    const std::string host = device_to_host_path(device_path);
    if (host.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    // Held from the lookup to the insertion, so that two threads loading the same path end up with
    // one entry and a count of 2.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (const auto found = g_loaded.find(host); found != g_loaded.end()) {
        if (const auto object = handle_get_as<ModuleObject>(found->second)) {
            ++object->references;
            return found->second;
        }
    }
    // RTLD_NOW makes a library with unresolved functions fail here rather than at a later call;
    // RTLD_LOCAL keeps its symbols from resolving those of other modules.
    void* library = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    attach_module(library);
    const HMODULE module = handle_add(std::make_shared<ModuleObject>(library, host, device_path));
    g_loaded[host] = module;
    return module;
}

BOOL FreeLibrary(HMODULE module) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto object = handle_get_as<ModuleObject>(module);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The program is tested first, so its count is not touched and it cannot be unloaded. After
    // two loads, the first call takes the count from 2 to 1 and stops here; the second reaches 0
    // and goes on.
    if (module == g_program || --object->references > 0)
        return TRUE;
    // object still holds a reference here, so its path stays readable and the library stays open
    // through the removal.
    g_loaded.erase(object->host_path());
    handle_remove(module);
    return TRUE;
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR name) {
    // An ordinal is a small number in a pointer's place, so it must be passed on before to_utf8
    // would read it as text.
    if (name && is_ordinal_name(name))
        return as_procedure(symbol(module, reinterpret_cast<LPCSTR>(name)));
    return name ? as_procedure(symbol(module, to_utf8(name).c_str())) : as_procedure(symbol(module, nullptr));
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) { return as_procedure(symbol(module, name)); }

HMODULE GetModuleHandleW(LPCWSTR name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!name)
        return program_module();
    // Folders and case are ignored: "\Temp\NOTES.DLL" finds a loaded "\Windows\notes.dll". The
    // reference count is not raised for the caller.
    const std::u16string wanted = fold_case(file_name(name));
    if (wanted == fold_case(file_name(device_module_path())))
        return program_module();
    for (const auto& [host, module] : g_loaded)
        if (const auto object = handle_get_as<ModuleObject>(module);
            object && fold_case(file_name(object->device_path())) == wanted)
            return module;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    std::u16string path;
    if (module == 0) {
        path = device_module_path();
    } else if (const auto object = handle_get_as<ModuleObject>(module)) {
        path = object->library() ? object->device_path() : device_module_path();
    } else {
        // The handle may belong to a process instead; an empty path means that it does not, or
        // that its program has no device path.
        path = process_module_path(module);
        if (path.empty()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
    }
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // With size 5, the six characters of "\a.exe" are cut to four plus a zero and 5 is returned. A
    // path that fits returns at most size - 1, so a result equal to size means truncation.
    if (path.size() + 1 > size) {
        std::memcpy(buffer, path.data(), (size - 1) * sizeof(char16_t));
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.data(), path.size() * sizeof(char16_t));
    buffer[path.size()] = 0;
    return static_cast<DWORD>(path.size());
}
