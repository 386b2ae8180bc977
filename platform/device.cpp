#include "platform/device.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/case_map.h"
#include "platform/utf8.h"

namespace {

std::mutex g_mutex;
std::string g_root_override;
std::u16string g_module_override;

// A lone "/" is kept, since stripping it would leave an empty path.
std::string strip_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The root as an absolute path, so that it means the same after a change of folder and in
// the processes that inherit it.
std::string absolute_root(const std::string& dir) {
    std::error_code error;
    // Works on the text without needing the folder to exist: "/data/dev/../x/" ends up as
    // "/data/x".
    const std::filesystem::path absolute = std::filesystem::absolute(dir, error);
    return strip_trailing_slashes(error ? dir : absolute.lexically_normal().string());
}

// The root named by the environment. Every registry call asks for the root, so the normal form
// of an absolute path is kept for as long as the variable holds the same text (a relative one
// depends on the working folder).
std::string env_root(const char* env) {
    if (env[0] != '/')
        return absolute_root(env);
    static std::mutex cache_mutex;
    static std::string cached_env;
    static std::string cached_root;
    // Also covers the copy made for the return value, since another thread may replace the cached
    // text.
    std::lock_guard<std::mutex> lock(cache_mutex);
    if (cached_env != env) {
        cached_env = env;
        cached_root = absolute_root(cached_env);
    }
    return cached_root;
}

std::string executable_path() {
    char buffer[PATH_MAX];
    // readlink adds no final zero, so the string is built from the length; an error gives an empty
    // path.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

// The path the program was started by (its first argument), which keeps a link's own name.
std::string started_path() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string first;
    std::getline(in, first, '\0');
    // A bare name, as typed for a program found through the search path, does not tell its folder.
    if (first.find('/') == std::string::npos)
        return {};
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(first, error);
    return error ? std::string() : absolute.lexically_normal().string();
}

// The first folder holding ".system" above the executable, else the executable's folder.
std::string root_from_executable() {
    const std::filesystem::path exe = executable_path();
    if (exe.empty())
        return ".";
    std::error_code error;
    for (std::filesystem::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (std::filesystem::is_directory(dir / ".system", error))
            return dir.string();
        // The parent of "/" is "/" itself, so without this test the search would not end.
        if (dir == dir.parent_path())
            break;
    }
    return exe.parent_path().string();
}

bool exists(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a link whose target is gone still counts as an existing
    // entry.
    return lstat(path.c_str(), &info) == 0;
}

// The entry of dir whose name equals name without regard to case: name itself when it is there,
// else the first entry alike; none when dir holds neither.
std::optional<std::string> match_component(const std::string& dir, const std::u16string& name) {
    std::string exact = to_utf8(name);
    if (exists(dir + "/" + exact))
        return exact;
    DIR* stream = opendir(dir.c_str());
    if (!stream)
        return std::nullopt;
    const std::u16string wanted = fold_case(name);
    std::optional<std::string> found;
    while (const dirent* entry = readdir(stream)) {
        const std::string candidate = entry->d_name;
        if (candidate != "." && candidate != ".." && fold_case(from_utf8(candidate)) == wanted) {
            found = candidate;
            break;
        }
    }
    closedir(stream);
    return found;
}

// The path's components after "." and ".." are taken away, ".." taking the one before it: a path
// never climbs above the root.
std::vector<const std::u16string*> plain_components(const std::vector<std::u16string>& components) {
    std::vector<const std::u16string*> plain;
    for (const std::u16string& component : components) {
        if (component.empty() || component == u".")
            continue;
        if (component == u"..") {
            if (!plain.empty())
                plain.pop_back();
            continue;
        }
        plain.push_back(&component);
    }
    return plain;
}

std::vector<std::u16string> split_device_path(const std::u16string& path) {
    std::vector<std::u16string> components;
    std::u16string component;
    for (const char16_t c : path) {
        // Both separators count, and empty pieces are kept for the caller to skip: "\a/b" gives
        // "", "a" and "b".
        if (c == u'\\' || c == u'/') {
            components.push_back(component);
            component.clear();
        } else {
            component += c;
        }
    }
    components.push_back(component);
    return components;
}

bool is_drive(const std::u16string& component) { return component.size() == 2 && component[1] == u':'; }

}  // namespace

std::string device_root() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_root_override.empty())
            return g_root_override;
    }
    if (const char* env = std::getenv("ORVANE_DEVICE_ROOT"); env && *env)
        return env_root(env);
    // Computed once per process: a ".system" folder that appears later does not move this root.
    static const std::string from_executable = root_from_executable();
    return from_executable;
}

void device_set_root(const std::string& host_dir) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_root_override = host_dir.empty() ? std::string() : absolute_root(host_dir);
}

std::string device_system_dir() { return device_system_subdir(""); }

std::string device_system_subdir(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(device_root()) / ".system";
    if (!name.empty())
        dir /= name;
    std::error_code error;
    // A failure to create is not reported: the path is returned all the same.
    std::filesystem::create_directories(dir, error);
    return dir.string();
}

std::string device_to_host_path(const std::u16string& device_path) {
    if (device_path.find(u'\0') != std::u16string::npos)
        return {};
    const std::vector<std::u16string> components = split_device_path(device_path);
    if (!components.empty() && is_drive(components.front()))
        return {};
    const std::vector<const std::u16string*> plain = plain_components(components);
    const std::string root = device_root();
    std::string host = root;
    for (const std::u16string* component : plain)
        host += "/" + to_utf8(*component);
    // Most paths name what is there, spelled as it is: one look at the whole path then serves,
    // as every folder on the way is there too.
    if (plain.empty() || exists(host))
        return host;
    host = root;
    bool matching = true;  // components after a missing one are kept as given
    for (const std::u16string* component : plain) {
        std::optional<std::string> found = matching ? match_component(host, *component) : std::nullopt;
        matching = found.has_value();
        host += "/" + (found ? *found : to_utf8(*component));
    }
    return host;
}

std::u16string host_to_device_path(const std::string& host_path) {
    const std::string root = std::filesystem::path(device_root()).lexically_normal().string();
    const std::string path = std::filesystem::path(host_path).lexically_normal().string();
    const std::string base = strip_trailing_slashes(root);
    if (path == base || path == base + "/")
        return u"\\";
    // The slash test keeps out siblings: with the root "/data/dev", "/data/device" shares the
    // first nine characters but has "i" next.
    if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0 || path[base.size()] != '/')
        return {};
    // The leading slash stays in: below "/data/dev", "/data/dev/Windows/a.exe" leaves
    // "/Windows/a.exe", which then becomes "\Windows\a.exe".
    std::u16string device = from_utf8(path.substr(base.size()));
    for (char16_t& c : device)
        if (c == u'/')
            c = u'\\';
    while (device.size() > 1 && device.back() == u'\\')
        device.pop_back();
    return device;
}

void device_set_module_path(const std::u16string& device_path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_module_override = device_path;
}

std::u16string device_module_path() {
    const std::string exe = executable_path();
    // A program installed as a link to its build output is known by the link's path.
    for (const std::string& path : {exe, started_path()}) {
        std::u16string own = path.empty() ? std::u16string() : host_to_device_path(path);
        if (!own.empty())
            return own;
    }
    {
        // Taken only now, because host_to_device_path() above locks the same mutex through
        // device_root(), and one thread must not lock a std::mutex twice.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_module_override.empty())
            return g_module_override;
    }
    const std::string name = exe.empty() ? std::string("Brisavel.exe") : std::filesystem::path(exe).filename().string();
    return u"\\Program Files\\Brisavel\\" + from_utf8(name);
}
