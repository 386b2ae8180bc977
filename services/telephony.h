#pragma once
// The telephony lines of the shell: the line application, one record per line device, and the
// callback that follows the caller id, the end of a call and the ring count. Callbacks arrive
// on the thread that built the object, the user-interface thread.
#include <memory>
#include <string>
#include <vector>

#include "platform/phone/tapi.h"

class Telephony;

// The largest buffer the capability and call-information reads grow to.
constexpr DWORD MAX_TELEPHONY_BUFFER = 64 * 1024;

struct TelephoneLine {
    TelephoneLine(Telephony* owner, DWORD device_id);

    HCALL call = 0;        // the call whose caller id was last reported
    HLINE line = 0;        // 0 while the line is not open
    Telephony* owner;      // not owned
    DWORD ring_count = 0;  // of the last ringing notice; 0 after a disconnect
};

class Telephony {
public:
    Telephony();
    virtual ~Telephony();
    Telephony(const Telephony&) = delete;
    Telephony& operator=(const Telephony&) = delete;

    virtual bool on_caller_id(TelephoneLine&, const std::u16string&) { return false; }

    DWORD api_version() const { return api_version_; }
    HLINEAPP line_app() const { return line_app_; }
    DWORD device_count() const { return device_count_; }
    const std::vector<std::unique_ptr<TelephoneLine>>& lines() const { return lines_; }

private:
    DWORD api_version_ = TAPI_VERSION_HIGH;
    HLINEAPP line_app_ = 0;
    DWORD device_count_ = 0;
    std::vector<std::unique_ptr<TelephoneLine>> lines_;
};

// The caller id of a call-information record of buffer_size bytes: (dwCallerIDSize - 1) / 2
// characters at dwCallerIDOffset, never read beyond the buffer; empty when there is none.
std::u16string caller_id_of(const LINECALLINFO& info, DWORD buffer_size);

// The callback handed to lineInitializeEx; instance is the TelephoneLine.
void LineCallbackFunc(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2,
                      DWORD_PTR param3);
