// A device program for the process tests. Its one argument is a command line of words:
//   exit N                      end with code N
//   sleep MS                    sleep, then end with 0
//   args                        write the command line and the device root to \Temp\args.txt
//   module                      write GetModuleFileNameW to \Temp\module.txt
//   reg-set KEY NAME N          set a DWORD under HKEY_CURRENT_USER\KEY
//   reg-get KEY NAME            end with the DWORD's value (99 when it cannot be read)
//   mutex-hold NAME MS release  own the mutex, create \Temp\owned, wait MS, release (or not:
//                               "keep"), end with 0
//   mutex-try NAME              end with 0 when the mutex was taken, 2 when abandoned, 1 when busy
//   queue-read NAME MS          open NAME for reading, create \Temp\reading, read one message
//                               within MS and end with its first byte (100 on time-out)
//   queue-write NAME CODE       write one byte; end with 0, or 1 and the error in \Temp\error.txt
//   queue-hold NAME MS          open NAME for reading, create \Temp\reading, read nothing for
//                               MS, end with 0 (101 when it cannot be opened)
//   file-hold PATH MS           open PATH for reading (sharing reading), create \Temp\holding,
//                               keep it open MS, end with 0 (1 when it cannot be opened)
//   terminate N                 TerminateProcess(GetCurrentProcess(), N) with a live object whose
//                               destructor would write \Temp\destroyed
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/msgqueue.h"
#include "platform/registry.h"
#include "platform/utf8.h"

namespace {

std::u16string wide(const std::string& text) { return from_utf8(text); }

void write_device_file(const std::u16string& path, const std::string& text) {
    std::ofstream(device_to_host_path(path), std::ios::binary) << text;
}

void touch(const std::u16string& path) { write_device_file(path, ""); }

struct DestroyedMark {
    ~DestroyedMark() { touch(u"\\Temp\\destroyed"); }
};

int hold_mutex(const std::string& name, DWORD ms, bool release) {
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, wide(name).c_str());
    if (!mutex || WaitForSingleObject(mutex, 10000) == WAIT_TIMEOUT)
        return 3;
    touch(u"\\Temp\\owned");
    Sleep(ms);
    if (release)
        ReleaseMutex(mutex);
    return 0;
}

int try_mutex(const std::string& name) {
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, wide(name).c_str());
    const DWORD result = WaitForSingleObject(mutex, 0);
    return result == WAIT_OBJECT_0 ? 0 : result == WAIT_ABANDONED ? 2 : 1;
}

MSGQUEUEOPTIONS options(bool read) { return MSGQUEUEOPTIONS{sizeof(MSGQUEUEOPTIONS), 0, 10, 274, read ? TRUE : FALSE}; }

int read_queue(const std::string& name, DWORD ms) {
    MSGQUEUEOPTIONS read = options(true);
    const HANDLE queue = CreateMsgQueue(wide(name).c_str(), &read);
    if (!queue)
        return 101;
    touch(u"\\Temp\\reading");
    BYTE buffer[274];
    DWORD got = 0;
    DWORD flags = 0;
    if (!ReadMsgQueue(queue, buffer, sizeof buffer, &got, ms, &flags) || got == 0)
        return 100;
    return buffer[0];
}

int hold_queue(const std::string& name, DWORD ms) {
    MSGQUEUEOPTIONS read = options(true);
    if (!CreateMsgQueue(wide(name).c_str(), &read))
        return 101;
    touch(u"\\Temp\\reading");
    Sleep(ms);
    return 0;
}

int write_queue(const std::string& name, int code) {
    MSGQUEUEOPTIONS write = options(false);
    const HANDLE queue = CreateMsgQueue(wide(name).c_str(), &write);
    BYTE byte = static_cast<BYTE>(code);
    if (queue && WriteMsgQueue(queue, &byte, 1, 1000, 0))
        return 0;
    write_device_file(u"\\Temp\\error.txt", std::to_string(GetLastError()));
    return 1;
}

int reg_get(const std::string& key_name, const std::string& name) {
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(key_name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 99;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    const LONG error =
        RegQueryValueExW(key, wide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return error == ERROR_SUCCESS && type == REG_DWORD ? static_cast<int>(value) : 99;
}

int reg_set(const std::string& key_name, const std::string& name, DWORD value) {
    HKEY key = 0;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, wide(key_name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return 1;
    const LONG error = RegSetValueExW(key, wide(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
    return error == ERROR_SUCCESS ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string line = argc > 1 ? argv[1] : "";
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;)
        w.push_back(word);
    if (w.empty())
        return 64;
    const auto number = [&](std::size_t i) { return i < w.size() ? std::stoi(w[i]) : 0; };
    const auto text = [&](std::size_t i) { return i < w.size() ? w[i] : std::string(); };
    if (w[0] == "exit")
        return number(1);
    if (w[0] == "sleep") {
        Sleep(static_cast<DWORD>(number(1)));
        return 0;
    }
    if (w[0] == "args") {
        write_device_file(u"\\Temp\\args.txt", std::to_string(argc) + "\n" + line + "\n" + device_root() + "\n");
        return 0;
    }
    if (w[0] == "module") {
        char16_t buffer[1024];
        const DWORD length = GetModuleFileNameW(0, buffer, 1024);
        write_device_file(u"\\Temp\\module.txt", to_utf8(std::u16string(buffer, length)));
        return 0;
    }
    if (w[0] == "reg-set")
        return reg_set(text(1), text(2), static_cast<DWORD>(number(3)));
    if (w[0] == "reg-get")
        return reg_get(text(1), text(2));
    if (w[0] == "mutex-hold")
        return hold_mutex(text(1), static_cast<DWORD>(number(2)), text(3) != "keep");
    if (w[0] == "mutex-try")
        return try_mutex(text(1));
    if (w[0] == "queue-read")
        return read_queue(text(1), static_cast<DWORD>(number(2)));
    if (w[0] == "queue-hold")
        return hold_queue(text(1), static_cast<DWORD>(number(2)));
    if (w[0] == "queue-write")
        return write_queue(text(1), number(2));
    if (w[0] == "file-hold") {
        const HANDLE file =
            CreateFileW(wide(text(1)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
        if (file == INVALID_HANDLE_VALUE)
            return 1;
        touch(u"\\Temp\\holding");
        Sleep(static_cast<DWORD>(number(2)));
        CloseHandle(file);
        return 0;
    }
    if (w[0] == "terminate") {
        DestroyedMark mark;
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(number(1)));
        return 0;
    }
    return 65;
}
