#include "services/telephony.h"

#include <cstring>

#include "foundation/log.h"
#include "framework/app/application_core.h"

namespace {

// Buffers grow 1000, 2000 and so on; with a bound of 65536 the last size tried is 65000.
constexpr DWORD BUFFER_STEP = 1000;

// A zeroed buffer of the size with dwTotalSize set, kept in DWORDs for alignment.
template <class Record>
Record* sized_record(std::vector<DWORD>& buffer, DWORD size) {
    // Rounds up to whole DWORDs: 1000 bytes take 250 of them, 1001 take 251. Refilling the vector
    // may move it, so a record pointer from an earlier call must not be used again.
    buffer.assign((size + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
    auto* record = reinterpret_cast<Record*>(buffer.data());
    record->dwTotalSize = size;
    return record;
}

int as_int(DWORD_PTR value) { return static_cast<int>(static_cast<DWORD>(value)); }

// Reads the call information, growing the buffer while the caller id does not fit; false when a
// read fails or the needed size passes the bound.
bool read_call_info(HCALL call, std::vector<DWORD>& buffer, LINECALLINFO*& info, DWORD& size) {
    for (size = BUFFER_STEP; size <= MAX_TELEPHONY_BUFFER; size += BUFFER_STEP) {
        info = sized_record<LINECALLINFO>(buffer, size);
        if (lineGetCallInfo(call, info) != 0)
            return false;
        // A call can succeed with a buffer too small for the variable part, where the caller id
        // lies, so the needed size is compared as well. On success size is the bound that
        // caller_id_of() needs.
        if (info->dwTotalSize >= info->dwNeededSize)
            return true;
    }
    return false;
}

void on_call_info(TelephoneLine& line, HCALL call, DWORD_PTR param1) {
    log() << "LINE_CALLSTATE = " << as_int(param1) << " \n";
    if (!(param1 & LINECALLINFOSTATE_CALLERID))
        return;
    log() << "LINE_CALLSTATE 1\n";
    std::vector<DWORD> buffer;
    LINECALLINFO* info = nullptr;
    DWORD size = 0;
    // A failed read leaves the line as it was.
    if (!read_call_info(call, buffer, info, size))
        return;
    log() << "LINE_CALLSTATE size = " << static_cast<int>(info->dwCallerIDSize) << " \n";
    const std::u16string caller_id = caller_id_of(*info, size);
    // Set before the owner is told, so that on_caller_id() can already read the call from the
    // line.
    line.call = call;
    line.owner->on_caller_id(line, caller_id);
    log() << "LINE_CALLSTATE id = " << caller_id << " \n";
}

void on_call_state(TelephoneLine& line, DWORD_PTR param1) {
    log() << "LINE_CALLSTATE \n";
    switch (param1) {
    case LINECALLSTATE_OFFERING: log() << "LINECALLSTATE_OFFERING\n"; break;
    case LINECALLSTATE_DIALTONE: log() << "LINECALLSTATE_DIALTONE\n"; break;
    case LINECALLSTATE_BUSY: log() << "LLINECALLSTATE_BUSY\n"; break;
    case LINECALLSTATE_SPECIALINFO: log() << "LINECALLSTATE_SPECIALINFO\n"; break;
    case LINECALLSTATE_CONNECTED: log() << "LINECALLSTATE_CONNECTED\n"; break;
    case LINECALLSTATE_DISCONNECTED:
        line.call = 0;
        line.ring_count = 0;
        log() << "LINECALLSTATE_DISCONNECTED\n";
        break;
    default: break;
    }
}

void on_line_state(TelephoneLine& line, DWORD_PTR param1, DWORD_PTR param3) {
    log() << "LINE_LINEDEVSTATE \n";
    if (!(param1 & LINEDEVSTATE_RINGING))
        return;
    log() << "LINEDEVSTATE_RINGING \n";
    line.ring_count = static_cast<DWORD>(param3);
    log() << "LINEDEVSTATE_RINGING" << static_cast<int>(line.ring_count) << " \n";
}

}  // namespace

std::u16string caller_id_of(const LINECALLINFO& info, DWORD buffer_size) {
    // Also keeps the subtraction below from wrapping round at a size of 0.
    if (info.dwCallerIDSize < sizeof(char16_t))
        return {};
    const std::size_t offset = info.dwCallerIDOffset;
    if (offset > buffer_size || offset % sizeof(char16_t) != 0)
        return {};
    const std::size_t available = (buffer_size - offset) / sizeof(char16_t);
    // Leaves out the terminating null: 14 bytes hold six characters and the null, and (14 - 1) / 2
    // gives 6. With a 1000-byte buffer and an offset of 990, at most (1000 - 990) / 2 = 5 are
    // copied.
    const std::size_t length = std::min<std::size_t>((info.dwCallerIDSize - 1) / 2, available);
    std::u16string text(length, u'\0');
    std::memcpy(text.data(), reinterpret_cast<const BYTE*>(&info) + offset, length * sizeof(char16_t));
    return text;
}

TelephoneLine::TelephoneLine(Telephony* owning, DWORD device_id) : owner(owning) {
    log() << "TelephoneLine: device id = " << static_cast<int>(device_id) << "\n";
    DWORD version = 0;
    LINEEXTENSIONID extension{};
    const LONG negotiated = lineNegotiateAPIVersion(owner->line_app(), device_id, TAPI_VERSION_LOW, TAPI_VERSION_HIGH,
                                                    &version, &extension);
    log() << "TelephoneLine: version = " << static_cast<int>(version) << "\n";
    if (negotiated != 0)
        return;
    std::vector<DWORD> buffer;
    LINEDEVCAPS* caps = nullptr;
    // Starting from the too-small error makes the loop run at least once, so caps is set when it
    // is read below.
    LONG result = LINEERR_STRUCTURETOOSMALL;
    for (DWORD size = BUFFER_STEP; result == LINEERR_STRUCTURETOOSMALL && size <= MAX_TELEPHONY_BUFFER;
         size += BUFFER_STEP) {
        caps = sized_record<LINEDEVCAPS>(buffer, size);
        result = lineGetDevCaps(owner->line_app(), device_id, version, 0, caps);
    }
    log() << "TelephoneLine: caps = " << static_cast<int>(result == 0 ? caps->dwMediaModes : 0) << "\n";
    if (result != 0 || !(caps->dwMediaModes & LINEMEDIAMODE_INTERACTIVEVOICE))
        return;
    // The line is opened with the version it negotiated, which may be below the application's.
    const LONG opened = lineOpen(owner->line_app(), device_id, &line, version, 0, reinterpret_cast<DWORD_PTR>(this),
                                 LINECALLPRIVILEGE_OWNER, LINEMEDIAMODE_INTERACTIVEVOICE, nullptr);
    log() << "TelephoneLine: line open = " << static_cast<int>(opened) << "\n";
    if (opened != 0)
        line = 0;
}

Telephony::Telephony() {
    LINEINITIALIZEEXPARAMS params{};
    params.dwTotalSize = sizeof params;
    params.dwNeededSize = sizeof params;
    params.dwOptions = LINEINITIALIZEEXOPTION_USEHIDDENWINDOW;
    const ApplicationCore* core = ApplicationCore::instance();
    const HINSTANCE module = core != nullptr ? core->instance_handle() : 0;
    if (lineInitializeEx(&line_app_, module, LineCallbackFunc, u"Answering", &device_count_,
                         &api_version_, &params) != 0) {
        line_app_ = 0;
        device_count_ = 0;
    }
    for (DWORD id = 0; id < device_count_; ++id)
        lines_.push_back(std::make_unique<TelephoneLine>(this, id));
}

Telephony::~Telephony() {
    if (!line_app_)
        return;
    // Lines are closed while their records still exist, since the callback uses a record's
    // address; the application is shut down last.
    for (auto& line : lines_)
        if (line->line)
            lineClose(line->line);
    lines_.clear();
    lineShutdown(line_app_);
}

void LineCallbackFunc(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR, DWORD_PTR param3) {
    log() << "LineCallbackFunc \n";
    auto* line = reinterpret_cast<TelephoneLine*>(instance);
    if (!line)
        return;
    switch (message) {
    // For this message the device argument carries the call's handle.
    case LINE_CALLINFO: on_call_info(*line, device, param1); break;
    case LINE_CALLSTATE: on_call_state(*line, param1); break;
    case LINE_LINEDEVSTATE: on_line_state(*line, param1, param3); break;
    default: break;
    }
}
