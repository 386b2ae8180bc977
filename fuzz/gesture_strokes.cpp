// Feeds arbitrary stylus events, as the display records them, to the gesture hook's procedure on
// the widest device screen: any points, in any order, with no fault of arithmetic or indexing.
// Each event is five bytes: the kind (down, move, up or another message), then x and y as
// 16-bit numbers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/device.h"
#include "platform/device_screen.h"
#include "platform/journal_hook/journal_hook.h"
#include "platform/window/window.h"
#include "wakeward/gesture_hook.h"

namespace {

constexpr std::size_t EVENT_BYTES = 5;
constexpr UINT KINDS[] = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_KEYDOWN};

// The fuzzer's own device, removed when the fuzzer ends.
struct FuzzDevice {
    std::string root = (std::filesystem::temp_directory_path() / "orv-fuzz-gesture-XXXXXX").string();
    ~FuzzDevice() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A device of its own, without the hook module: the procedure is only called from here.
    static FuzzDevice device;
    if (!mkdtemp(device.root.data()))
        std::abort();
    std::filesystem::create_directories(std::filesystem::path(device.root) / ".system");
    device_set_root(device.root);
    if (!device_set_screen({8192, 8192, 192, 0}))
        std::abort();
    static GestureHook hook;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64 * EVENT_BYTES)
        return 0;
    for (std::size_t i = 0; i + EVENT_BYTES <= size; i += EVENT_BYTES) {
        EVENTMSG event{};
        event.message = KINDS[data[i] % 4];
        event.paramL = static_cast<UINT>(data[i + 1] | (data[i + 2] << 8) | (data[i + 3] << 16) | (data[i + 4] << 24));
        GestureHook::hook_proc(HC_ACTION, 0, reinterpret_cast<LPARAM>(&event));
    }
    return 0;
}
