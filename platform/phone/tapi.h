#pragma once
// Telephony lines. The device's lines live in the registry under
// HKEY_LOCAL_MACHINE\Software\Orvane\Device\Lines\<id> (default: one voice line, media modes 4,
// versions 0x20000 to 0x20002); their calls are driven by the device console. Each line
// application has an endpoint in <root>/.system/lines/; an event injected there reaches every
// process that has the line open, in injection order, through a hidden window of the thread that
// called lineInitializeEx, whose callback then runs on that thread.
#include <string>
#include <vector>

#include "platform/types.h"

using HLINEAPP = DWORD;
using HLINE = DWORD;
using HCALL = DWORD;
using LINECALLBACK = void (*)(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2,
                              DWORD_PTR param3);

constexpr LONG LINEERR_BADDEVICEID = static_cast<LONG>(0x80000002u);
constexpr LONG LINEERR_INCOMPATIBLEAPIVERSION = static_cast<LONG>(0x8000000Cu);
constexpr LONG LINEERR_INVALAPPHANDLE = static_cast<LONG>(0x80000015u);
constexpr LONG LINEERR_INVALCALLHANDLE = static_cast<LONG>(0x80000018u);
constexpr LONG LINEERR_INVALLINEHANDLE = static_cast<LONG>(0x8000002Bu);
constexpr LONG LINEERR_INVALMEDIAMODE = static_cast<LONG>(0x8000002Fu);
constexpr LONG LINEERR_INVALPARAM = static_cast<LONG>(0x80000032u);
constexpr LONG LINEERR_INVALPOINTER = static_cast<LONG>(0x80000035u);
constexpr LONG LINEERR_NOMEM = static_cast<LONG>(0x80000044u);
constexpr LONG LINEERR_OPERATIONFAILED = static_cast<LONG>(0x80000048u);
constexpr LONG LINEERR_STRUCTURETOOSMALL = static_cast<LONG>(0x8000004Du);

// Messages handed to the callback.
constexpr DWORD LINE_CALLINFO = 1;
constexpr DWORD LINE_CALLSTATE = 2;
constexpr DWORD LINE_LINEDEVSTATE = 8;

constexpr DWORD LINECALLINFOSTATE_CALLERID = 0x00008000;
constexpr DWORD LINEDEVSTATE_RINGING = 0x00000002;

constexpr DWORD LINECALLSTATE_IDLE = 0x00000001;
constexpr DWORD LINECALLSTATE_OFFERING = 0x00000002;
constexpr DWORD LINECALLSTATE_ACCEPTED = 0x00000004;
constexpr DWORD LINECALLSTATE_DIALTONE = 0x00000008;
constexpr DWORD LINECALLSTATE_DIALING = 0x00000010;
constexpr DWORD LINECALLSTATE_RINGBACK = 0x00000020;
constexpr DWORD LINECALLSTATE_BUSY = 0x00000040;
constexpr DWORD LINECALLSTATE_SPECIALINFO = 0x00000080;
constexpr DWORD LINECALLSTATE_CONNECTED = 0x00000100;
constexpr DWORD LINECALLSTATE_PROCEEDING = 0x00000200;
constexpr DWORD LINECALLSTATE_ONHOLD = 0x00000400;
constexpr DWORD LINECALLSTATE_CONFERENCED = 0x00000800;
constexpr DWORD LINECALLSTATE_ONHOLDPENDCONF = 0x00001000;
constexpr DWORD LINECALLSTATE_ONHOLDPENDTRANSFER = 0x00002000;
constexpr DWORD LINECALLSTATE_DISCONNECTED = 0x00004000;
constexpr DWORD LINECALLSTATE_UNKNOWN = 0x00008000;

constexpr DWORD LINEMEDIAMODE_INTERACTIVEVOICE = 0x00000004;
constexpr DWORD LINECALLPRIVILEGE_OWNER = 0x00000004;
constexpr DWORD LINEINITIALIZEEXOPTION_USEHIDDENWINDOW = 0x00000001;

constexpr DWORD LINECALLPARTYID_BLOCKED = 0x00000001;
constexpr DWORD LINECALLPARTYID_ADDRESS = 0x00000008;
constexpr DWORD LINECALLPARTYID_UNAVAIL = 0x00000040;

// The versions this telephony layer knows.
constexpr DWORD TAPI_VERSION_LOW = 0x00020000;
constexpr DWORD TAPI_VERSION_HIGH = 0x00020002;

struct LINEINITIALIZEEXPARAMS {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwOptions;
    HANDLE hEvent;
    DWORD dwCompletionKey;
};
static_assert(sizeof(LINEINITIALIZEEXPARAMS) == 24);

struct LINEEXTENSIONID {
    DWORD dwExtensionID0;
    DWORD dwExtensionID1;
    DWORD dwExtensionID2;
    DWORD dwExtensionID3;
};

// Variable parts (the line name, UTF-16 with its terminator) follow the fixed part; offsets count
// from the record's start.
struct LINEDEVCAPS {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwProviderInfoSize;
    DWORD dwProviderInfoOffset;
    DWORD dwSwitchInfoSize;
    DWORD dwSwitchInfoOffset;
    DWORD dwPermanentLineID;
    DWORD dwLineNameSize;
    DWORD dwLineNameOffset;
    DWORD dwStringFormat;
    DWORD dwAddressModes;
    DWORD dwNumAddresses;
    DWORD dwBearerModes;
    DWORD dwMaxRate;
    DWORD dwMediaModes;
};

struct LINECALLINFO {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    HLINE hLine;
    DWORD dwLineDeviceID;
    DWORD dwAddressID;
    DWORD dwBearerMode;
    DWORD dwRate;
    DWORD dwMediaMode;
    DWORD dwAppSpecific;
    DWORD dwCallID;
    DWORD dwRelatedCallID;
    DWORD dwCallParamFlags;
    DWORD dwCallStates;
    DWORD dwOrigin;
    DWORD dwReason;
    DWORD dwCallerIDFlags;
    DWORD dwCallerIDSize;
    DWORD dwCallerIDOffset;
    DWORD dwCallerIDNameSize;
    DWORD dwCallerIDNameOffset;
};

LONG lineInitializeEx(HLINEAPP* line_app, HINSTANCE instance, LINECALLBACK callback, LPCWSTR friendly_name,
                      DWORD* device_count, DWORD* api_version, LINEINITIALIZEEXPARAMS* params);
LONG lineShutdown(HLINEAPP line_app);
LONG lineNegotiateAPIVersion(HLINEAPP line_app, DWORD device_id, DWORD api_low, DWORD api_high, DWORD* api_version,
                             LINEEXTENSIONID* extension_id);
// LINEERR_STRUCTURETOOSMALL (with dwNeededSize set) while the record cannot hold the line name.
LONG lineGetDevCaps(HLINEAPP line_app, DWORD device_id, DWORD api_version, DWORD ext_version, LINEDEVCAPS* caps);
// The version must lie in the line's range.
LONG lineOpen(HLINEAPP line_app, DWORD device_id, HLINE* line, DWORD api_version, DWORD ext_version,
              DWORD_PTR callback_instance, DWORD privileges, DWORD media_modes, const void* call_params);
LONG lineClose(HLINE line);
// Fills what fits: dwNeededSize tells the size the caller id needs. A call stays readable
// through its handle after it ended, until lineShutdown.
LONG lineGetCallInfo(HCALL call, LINECALLINFO* info);

// The device side (the device console and tests).
struct DeviceLine {
    DWORD id = 0;
    DWORD media_modes = LINEMEDIAMODE_INTERACTIVEVOICE;
    DWORD version_low = TAPI_VERSION_LOW;
    DWORD version_high = TAPI_VERSION_HIGH;
    std::u16string name = u"Voice line";
};
struct DeviceCall {
    DWORD call_id = 0;  // 0: the line is idle
    DWORD state = LINECALLSTATE_IDLE;
    std::u16string caller_id;
    DWORD ring_count = 0;
    bool answered = false;
};
// Longest caller id an event carries, in UTF-16 code units.
constexpr std::size_t MAX_CALLER_ID = 1024;

// One event as it travels to an endpoint, one datagram each. A datagram of another size, a size
// field that differs, a caller id longer than its array or a line the application has not open
// is refused.
struct LineEventRecord {
    DWORD size;  // sizeof(LineEventRecord)
    DWORD line_id;
    DWORD message;
    DWORD param1;
    DWORD param3;
    DWORD call_id;
    DWORD call_state;
    DWORD caller_id_length;  // in code units, at most MAX_CALLER_ID
    char16_t caller_id[MAX_CALLER_ID];
};

std::vector<DeviceLine> device_lines();
// Gives the line the next free id.
bool device_line_add(DeviceLine& line);
bool device_line_remove(DWORD id, bool& removed);
bool device_line_call(DWORD id, DeviceCall& call);
bool device_set_line_call(DWORD id, const DeviceCall& call);
// A new device-wide call id.
DWORD device_next_call_id();

// Hands one event on the line to every line application of the device: LINE_CALLSTATE and
// LINE_CALLINFO about the call (param1 the state or the changed info), LINE_LINEDEVSTATE
// (param1 the line state, param3 the ring count). Endpoints of ended processes are dropped; an
// endpoint that cannot take the event at once is skipped. Answers how many endpoints took it.
int line_inject(DWORD line_id, DWORD message, DWORD param1, DWORD param3, const DeviceCall& call);
