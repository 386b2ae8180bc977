// Line applications: each has an endpoint, a datagram socket at <root>/.system/lines/<pid>-<app>,
// read by a thread of its own that hands every event to the hidden window of the thread that
// initialised it; the window's procedure runs the application's callback there.
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/device.h"
#include "platform/kernel.h"
#include "platform/phone/tapi.h"
#include "platform/window/window.h"

namespace {

// Carries line events between processes as fixed-size datagrams and serves the telephony calls
// from what each application has seen. line_inject sends a record to the sockets in the lines
// folder; a reader thread checks and queues it and posts WM_LINE_EVENT, and deliver_queued, on the
// window's thread, turns it into callbacks. Applications, open lines and calls live in g_apps
// under g_mutex, while the reader touches only its own queue under queue_mutex. lineInitializeEx
// must come first, since the other line calls look up handles that stem from it, and lineShutdown
// undoes it.
constexpr UINT WM_LINE_EVENT = WM_APP + 0x3A1;
constexpr char16_t WINDOW_CLASS[] = u"OrvaneLineApp";
// The reader looks at its stop flag between polls, so this also bounds how long close_app normally
// waits for the thread to end.
constexpr int POLL_MS = 100;
constexpr DWORD STRINGFORMAT_UNICODE = 3;

// The device is an index into LineApp::lines, not the line's id. lineOpen has checked it and that
// list never changes afterwards, so deliveries can index with it directly.
struct OpenLine {
    DWORD device;
    DWORD_PTR instance;
};

// What the latest event said about a call, kept so that lineGetCallInfo can answer later from the
// call handle alone. A handle of 0 marks an entry that has just been created and not yet numbered.
struct CallObject {
    HCALL handle = 0;
    HLINE line = 0;
    DWORD device = 0;
    DWORD call_id = 0;
    DWORD state = LINECALLSTATE_IDLE;
    std::u16string caller_id;
};

// Shared by two threads: the reader uses socket, window, stop and the queue, and everything else
// is reached under g_mutex once the application is in g_apps. The reader holds a plain pointer to
// this object, so it must be joined before the object is destroyed.
struct LineApp {
    HLINEAPP handle = 0;
    LINECALLBACK callback = nullptr;
    HWND window = 0;
    int socket = -1;
    std::string endpoint;
    std::vector<DeviceLine> lines;  // the device's lines as they were at initialisation
    std::map<HLINE, OpenLine> open;
    std::map<DWORD, CallObject> calls;  // by device-wide call id
    std::thread reader;
    std::atomic<bool> stop{false};
    // Guards the queue only. Where both locks are needed, g_mutex is taken first and this one
    // second; the reader takes this one alone.
    std::mutex queue_mutex;
    std::deque<LineEventRecord> queue;
};

std::mutex g_mutex;
std::map<HLINEAPP, std::unique_ptr<LineApp>> g_apps;
// Applications, lines and calls draw from this one counter, so a line handle does not pass for a
// call handle. It starts above 0 because 0 stands for no handle.
DWORD g_next_handle = 0x00010001;

// Call it with g_mutex held; the counter has no protection of its own.
DWORD next_handle() { return g_next_handle++; }

// The caller must hold g_mutex, and go on holding it while it uses the pointer, because
// lineShutdown may take the application out of the map. The same holds for the three lookups
// below.
LineApp* find_app(HLINEAPP handle) {
    const auto found = g_apps.find(handle);
    return found == g_apps.end() ? nullptr : found->second.get();
}

LineApp* app_of_window(HWND window) {
    for (auto& [handle, app] : g_apps)
        if (app->window == window)
            return app.get();
    return nullptr;
}

// A line handle arrives without its application, so the open lines of each one are searched.
LineApp* app_of_line(HLINE line) {
    for (auto& [handle, app] : g_apps)
        if (app->open.count(line))
            return app.get();
    return nullptr;
}

CallObject* find_call(HCALL call) {
    for (auto& [handle, app] : g_apps)
        for (auto& [id, object] : app->calls)
            if (object.handle == call)
                return &object;
    return nullptr;
}

// Checks both the length that arrived and the size the sender wrote, so a record of another layout
// is dropped. The caller id length is bounded here because deliveries later reads that many
// characters from the fixed array.
bool valid_record(const LineEventRecord& record, ssize_t received) {
    return received == static_cast<ssize_t>(sizeof record) && record.size == sizeof record &&
           record.caller_id_length <= MAX_CALLER_ID;
}

// Runs on the reader thread until stop is set. A timeout, a failed poll or a malformed datagram
// just leads to the next round, so none of them ends the thread.
void read_endpoint(LineApp* app) {
    while (!app->stop.load()) {
        pollfd poll_fd{app->socket, POLLIN, 0};
        if (::poll(&poll_fd, 1, POLL_MS) <= 0)
            continue;
        LineEventRecord record{};
        // One byte more than a record, so that a longer datagram shows as such.
        char buffer[sizeof(LineEventRecord) + 1];
        const ssize_t received = ::recv(app->socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (received <= 0)
            continue;
        std::memcpy(&record, buffer, std::min(static_cast<std::size_t>(received), sizeof record));
        if (!valid_record(record, received))
            continue;
        {
            std::lock_guard<std::mutex> lock(app->queue_mutex);
            // The record goes in before the message is posted, so the window's thread finds it
            // when it wakes. The message itself carries nothing.
            app->queue.push_back(record);
        }
        PostMessageW(app->window, WM_LINE_EVENT, 0, 0);
    }
}

// Holds copies rather than pointers into the application, so the remaining callbacks of a batch
// can still run after one of them has closed the line or shut the application down.
struct Delivery {
    LINECALLBACK callback;
    DWORD device;
    DWORD message;
    DWORD_PTR instance;
    DWORD_PTR param1;
    DWORD_PTR param3;
};

// What the event means to this application: one delivery per open handle of its line.
std::vector<Delivery> deliveries(LineApp& app, const LineEventRecord& record) {
    std::vector<Delivery> out;
    for (const auto& [line, open] : app.open) {
        if (app.lines[open.device].id != record.line_id)
            continue;
        if (record.message == LINE_LINEDEVSTATE) {
            out.push_back({app.callback, line, record.message, open.instance, record.param1, record.param3});
            continue;
        }
        if (record.message != LINE_CALLSTATE && record.message != LINE_CALLINFO)
            continue;
        // The first event of a call creates its entry and numbers it; later events with the same
        // call id find the same handle. Two open handles of one line therefore report one call
        // handle, and the entry keeps the line handle visited last.
        CallObject& call = app.calls[record.call_id];
        if (!call.handle) {
            call.handle = next_handle();
            call.call_id = record.call_id;
        }
        call.line = line;
        call.device = open.device;
        call.state = record.call_state;
        call.caller_id.assign(record.caller_id, record.caller_id_length);
        out.push_back({app.callback, call.handle, record.message, open.instance, record.param1, 0});
    }
    return out;
}

// Empties the queue, not just one record per message: if three records wait when the first message
// is handled, all three are delivered and the other two messages find nothing to do. It also ends
// quietly when the window's application is no longer registered.
void deliver_queued(HWND window) {
    for (;;) {
        std::vector<Delivery> pending;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            LineApp* app = app_of_window(window);
            if (!app)
                return;
            LineEventRecord record{};
            {
                std::lock_guard<std::mutex> queue_lock(app->queue_mutex);
                if (app->queue.empty())
                    return;
                record = app->queue.front();
                app->queue.pop_front();
            }
            // Done under g_mutex because it may add a call entry and draw a handle. The new call
            // is thus known to lineGetCallInfo before the callback hears of it.
            pending = deliveries(*app, record);
        }
        // The callback may call back into the telephony layer: no lock is held.
        for (const Delivery& d : pending)
            d.callback(d.device, d.message, d.instance, d.param1, 0, d.param3);
    }
}

LRESULT window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_LINE_EVENT) {
        deliver_queued(window);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

bool register_window_class() {
    // Registration runs once per process, even if two threads initialise together. The outcome is
    // kept, so after a failure later calls answer false without another try.
    static const bool registered = [] {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = window_procedure;
        window_class.lpszClassName = WINDOW_CLASS;
        return RegisterClassW(&window_class) != 0;
    }();
    return registered;
}

bool socket_address(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // The path must be shorter than the array so that its closing zero fits too: with 108 bytes of
    // sun_path, 107 is the longest path accepted.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The process id and the application handle together keep names apart, both between processes and
// between several applications of one process. A file left under the same name is removed first,
// since bind refuses an existing path.
bool open_endpoint(LineApp& app) {
    app.endpoint = device_system_subdir("lines") + "/" + std::to_string(::getpid()) + "-" + std::to_string(app.handle);
    sockaddr_un address{};
    if (!socket_address(app.endpoint, address))
        return false;
    app.socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (app.socket < 0)
        return false;
    ::unlink(app.endpoint.c_str());
    if (::bind(app.socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(app.socket);
        // Marks the socket as closed, so that close_app, which runs after this failure, does not
        // close the descriptor a second time.
        app.socket = -1;
        return false;
    }
    return true;
}

// Also cleans up a half-built application, hence the test before each step. The reader is joined
// first because it still uses the socket and the window. Callers do not hold g_mutex here.
void close_app(LineApp& app) {
    app.stop.store(true);
    if (app.reader.joinable())
        app.reader.join();
    if (app.socket >= 0)
        ::close(app.socket);
    if (!app.endpoint.empty())
        ::unlink(app.endpoint.c_str());
    if (app.window)
        DestroyWindow(app.window);
}

bool version_in(const DeviceLine& line, DWORD version) {
    return version >= line.version_low && version <= line.version_high;
}

// The app and its line for a device id, or an error.
LONG app_line(HLINEAPP handle, DWORD device, LineApp*& app) {
    app = find_app(handle);
    if (!app)
        return LINEERR_INVALAPPHANDLE;
    return device < app->lines.size() ? 0 : LINEERR_BADDEVICEID;
}

}  // namespace

LONG lineInitializeEx(HLINEAPP* line_app, HINSTANCE, LINECALLBACK callback, LPCWSTR, DWORD* device_count,
                      DWORD* api_version, LINEINITIALIZEEXPARAMS* params) {
    if (!line_app || !device_count || !api_version || !params || !callback)
        return LINEERR_INVALPOINTER;
    if (params->dwTotalSize < sizeof(LINEINITIALIZEEXPARAMS) ||
        params->dwOptions != LINEINITIALIZEEXOPTION_USEHIDDENWINDOW)
        return LINEERR_INVALPARAM;
    if (*api_version < TAPI_VERSION_LOW)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    if (!register_window_class())
        return LINEERR_OPERATIONFAILED;
    // Built outside g_apps and moved in at the end, so the failure path has only this object to
    // undo.
    auto app = std::make_unique<LineApp>();
    app->callback = callback;
    app->lines = device_lines();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        app->handle = next_handle();
    }
    app->window = CreateWindowExW(0, WINDOW_CLASS, u"", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    if (!app->window || !open_endpoint(*app)) {
        close_app(*app);
        return LINEERR_OPERATIONFAILED;
    }
    // The raw pointer stays good when the unique_ptr moves into g_apps below, since only ownership
    // moves and not the object.
    app->reader = std::thread(read_endpoint, app.get());
    *line_app = app->handle;
    *device_count = static_cast<DWORD>(app->lines.size());
    *api_version = std::min(*api_version, TAPI_VERSION_HIGH);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_apps[app->handle] = std::move(app);
    return 0;
}

LONG lineShutdown(HLINEAPP line_app) {
    std::unique_ptr<LineApp> app;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const auto found = g_apps.find(line_app);
        if (found == g_apps.end())
            return LINEERR_INVALAPPHANDLE;
        // Taken out of the map under the lock but closed after it is released, so other
        // applications are not held up while the reader ends. A WM_LINE_EVENT handled from now on
        // finds no application.
        app = std::move(found->second);
        g_apps.erase(found);
    }
    close_app(*app);
    return 0;
}

LONG lineNegotiateAPIVersion(HLINEAPP line_app, DWORD device_id, DWORD api_low, DWORD api_high, DWORD* api_version,
                             LINEEXTENSIONID* extension_id) {
    std::lock_guard<std::mutex> lock(g_mutex);
    LineApp* app = nullptr;
    if (const LONG error = app_line(line_app, device_id, app))
        return error;
    if (!api_version || !extension_id)
        return LINEERR_INVALPOINTER;
    *extension_id = LINEEXTENSIONID{};
    const DeviceLine& line = app->lines[device_id];
    // The answer is the highest version in all three ranges: a caller accepting 2 to 6 and a line
    // offering 3 to 5 get 5, provided the layer's own range includes it. If the ranges do not
    // meet, low ends up above high.
    const DWORD low = std::max({api_low, line.version_low, TAPI_VERSION_LOW});
    const DWORD high = std::min({api_high, line.version_high, TAPI_VERSION_HIGH});
    if (low > high)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    *api_version = high;
    return 0;
}

LONG lineGetDevCaps(HLINEAPP line_app, DWORD device_id, DWORD api_version, DWORD, LINEDEVCAPS* caps) {
    std::lock_guard<std::mutex> lock(g_mutex);
    LineApp* app = nullptr;
    if (const LONG error = app_line(line_app, device_id, app))
        return error;
    if (!caps)
        return LINEERR_INVALPOINTER;
    const DeviceLine& line = app->lines[device_id];
    if (!version_in(line, api_version))
        return LINEERR_INCOMPATIBLEAPIVERSION;
    const DWORD name_size = static_cast<DWORD>((line.name.size() + 1) * sizeof(char16_t));
    const DWORD needed = static_cast<DWORD>(sizeof(LINEDEVCAPS)) + name_size;
    const DWORD total = caps->dwTotalSize;
    // A block that is too small is an error here, but the needed size is still reported if the
    // block has room for it, so the caller can allocate again.
    if (total < needed) {
        if (total >= 2 * sizeof(DWORD))
            caps->dwNeededSize = needed;
        return LINEERR_STRUCTURETOOSMALL;
    }
    // Only the fixed part is cleared, which wipes the caller's dwTotalSize as well; that is why it
    // was saved and is put back.
    std::memset(caps, 0, sizeof(LINEDEVCAPS));
    caps->dwTotalSize = total;
    caps->dwNeededSize = needed;
    caps->dwUsedSize = needed;
    caps->dwPermanentLineID = line.id;
    caps->dwLineNameSize = name_size;
    caps->dwLineNameOffset = sizeof(LINEDEVCAPS);
    caps->dwStringFormat = STRINGFORMAT_UNICODE;
    caps->dwNumAddresses = 1;
    caps->dwMediaModes = line.media_modes;
    std::memcpy(reinterpret_cast<BYTE*>(caps) + sizeof(LINEDEVCAPS), line.name.c_str(), name_size);
    return 0;
}

LONG lineOpen(HLINEAPP line_app, DWORD device_id, HLINE* line, DWORD api_version, DWORD, DWORD_PTR callback_instance,
              DWORD, DWORD media_modes, const void*) {
    std::lock_guard<std::mutex> lock(g_mutex);
    LineApp* app = nullptr;
    if (const LONG error = app_line(line_app, device_id, app))
        return error;
    if (!line)
        return LINEERR_INVALPOINTER;
    const DeviceLine& device = app->lines[device_id];
    if (!version_in(device, api_version))
        return LINEERR_INCOMPATIBLEAPIVERSION;
    // The request must name at least one mode and none that the line lacks. With device modes
    // 0x14, 0x10 passes, while 0x18 leaves 0x08 over and is refused.
    if (media_modes == 0 || (media_modes & ~device.media_modes) != 0)
        return LINEERR_INVALMEDIAMODE;
    *line = next_handle();
    app->open[*line] = {device_id, callback_instance};
    return 0;
}

LONG lineClose(HLINE line) {
    std::lock_guard<std::mutex> lock(g_mutex);
    LineApp* app = app_of_line(line);
    if (!app)
        return LINEERR_INVALLINEHANDLE;
    // The callback instance goes with the entry, so later records give no delivery for this
    // handle. Other handles open on the same line are not affected.
    app->open.erase(line);
    return 0;
}

LONG lineGetCallInfo(HCALL call, LINECALLINFO* info) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const CallObject* object = find_call(call);
    if (!object)
        return LINEERR_INVALCALLHANDLE;
    if (!info)
        return LINEERR_INVALPOINTER;
    const DWORD total = info->dwTotalSize;
    if (total < sizeof(LINECALLINFO))
        return LINEERR_STRUCTURETOOSMALL;
    // An unknown caller takes no space at all. A caller id of three characters takes (3 + 1) * 2 =
    // 8 bytes, its closing zero included.
    const DWORD id_size =
        object->caller_id.empty() ? 0 : static_cast<DWORD>((object->caller_id.size() + 1) * sizeof(char16_t));
    const DWORD needed = static_cast<DWORD>(sizeof(LINECALLINFO)) + id_size;
    std::memset(info, 0, sizeof(LINECALLINFO));
    info->dwTotalSize = total;
    info->dwNeededSize = needed;
    info->dwUsedSize = sizeof(LINECALLINFO);
    info->hLine = object->line;
    info->dwLineDeviceID = object->device;
    info->dwMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
    info->dwCallID = object->call_id;
    info->dwCallerIDFlags = object->caller_id.empty() ? LINECALLPARTYID_UNAVAIL : LINECALLPARTYID_ADDRESS;
    // Unlike lineGetDevCaps, a block with room for the fixed part only still succeeds. The caller
    // id is then left out, and dwNeededSize above dwUsedSize tells the caller to ask again with
    // more room.
    if (id_size && total >= needed) {
        info->dwCallerIDSize = id_size;
        info->dwCallerIDOffset = sizeof(LINECALLINFO);
        std::memcpy(reinterpret_cast<BYTE*>(info) + sizeof(LINECALLINFO), object->caller_id.c_str(), id_size);
        info->dwUsedSize = needed;
    }
    return 0;
}

// Returns the number of endpoints that took the whole record, 0 if the folder cannot be opened. It
// takes no lock and needs no application in its own process.
int line_inject(DWORD line_id, DWORD message, DWORD param1, DWORD param3, const DeviceCall& call) {
    LineEventRecord record{};
    record.size = sizeof record;
    record.line_id = line_id;
    record.message = message;
    record.param1 = param1;
    record.param3 = param3;
    record.call_id = call.call_id;
    record.call_state = call.state;
    // A longer caller id is cut to the record's array, which also keeps the length within what
    // valid_record accepts.
    record.caller_id_length = static_cast<DWORD>(std::min(call.caller_id.size(), MAX_CALLER_ID));
    std::memcpy(record.caller_id, call.caller_id.data(), record.caller_id_length * sizeof(char16_t));

    const std::string folder = device_system_subdir("lines");
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return 0;
    const int sender = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int reached = 0;
    while (const dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] == '.' || sender < 0)
            continue;
        const std::string path = folder + "/" + entry->d_name;
        sockaddr_un address{};
        if (!socket_address(path, address))
            continue;
        // Sending does not wait, so an application whose socket buffer is full misses this event
        // instead of holding up the others. Its endpoint stays, because only the two errors tested
        // below remove one.
        if (::sendto(sender, &record, sizeof record, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&address),
                     sizeof address) == static_cast<ssize_t>(sizeof record)) {
            ++reached;
            continue;
        }
        // Nobody reads there any more: its process ended without closing its application.
        if (errno == ECONNREFUSED || errno == ENOTSOCK)
            ::unlink(path.c_str());
    }
    if (sender >= 0)
        ::close(sender);
    ::closedir(directory);
    return reached;
}
