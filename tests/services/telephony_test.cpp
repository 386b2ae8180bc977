// Telephony lines: what the callback keeps of the events the device injects, and which lines
// open.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "platform/phone/tapi.h"
#include "services/telephony.h"
#include "tests/services/services_fixture.h"

namespace {

// Telephony that writes down every caller id reported.
class RecordingTelephony : public Telephony {
public:
    // Keeps the ids in order of arrival, empty ones too, and answers whether the line holds a call
    // at that moment.
    bool on_caller_id(TelephoneLine& line, const std::u16string& caller_id) override {
        caller_ids.push_back(caller_id);
        return line.call != 0;
    }
    std::vector<std::u16string> caller_ids;
};

class Lines : public ServicesTest {
protected:
    // Replaces the device's lines; answers their ids.
    std::vector<DWORD> set_lines(const std::vector<DeviceLine>& lines) {
        // device_line_remove reports through this argument; the result is not needed here.
        bool removed = false;
        // Clearing the device's own lines first makes the rows of telephony.lines() match the
        // given list by index. Tests call this before they construct their Telephony.
        for (const DeviceLine& line : device_lines())
            device_line_remove(line.id, removed);
        std::vector<DWORD> ids;
        // A copy is passed to device_line_add, and the id is read from that copy after the call.
        for (DeviceLine line : lines) {
            EXPECT_TRUE(device_line_add(line));
            ids.push_back(line.id);
        }
        return ids;
    }
    // Sets the name only. Tests change media modes or versions on the result to get a line that
    // should be treated differently.
    static DeviceLine voice_line(std::u16string name = u"Voice line") {
        DeviceLine line;
        line.name = std::move(name);
        return line;
    }
    // An incoming call as the device console rings it.
    static void ring(DWORD line, DeviceCall& call, const std::u16string& caller_id, int rings) {
        // The id is stored in the caller's DeviceCall, so later state changes through state()
        // belong to the same call.
        call.call_id = device_next_call_id();
        call.caller_id = caller_id;
        call.state = LINECALLSTATE_OFFERING;
        // The order matters to the tests: offering, then the caller id, then the rings numbered
        // from 1. Once the last ring has been seen, the caller id has been handled as well.
        line_inject(line, LINE_CALLSTATE, LINECALLSTATE_OFFERING, 0, call);
        line_inject(line, LINE_CALLINFO, LINECALLINFOSTATE_CALLERID, 0, call);
        for (int i = 1; i <= rings; ++i)
            line_inject(line, LINE_LINEDEVSTATE, LINEDEVSTATE_RINGING, static_cast<DWORD>(i), call);
    }
    // Updates the call before injecting it, so the record and the event carry the same state.
    static void state(DWORD line, DeviceCall& call, DWORD new_state) {
        call.state = new_state;
        line_inject(line, LINE_CALLSTATE, new_state, 0, call);
    }
};

TEST_F(Lines, RingsThenDisconnectLeaveTheLineIdle) {
    const DWORD id = set_lines({voice_line()}).front();
    RecordingTelephony telephony;
    ASSERT_EQ(telephony.lines().size(), 1u);
    TelephoneLine& line = *telephony.lines().front();
    ASSERT_NE(line.line, 0u);
    DeviceCall call;
    ring(id, call, u"+15551234", 3);
    // Events reach the line through this thread's messages, so nothing changes until they are
    // pumped. The third ring is the last event injected.
    ASSERT_TRUE(pump_until([&] { return line.ring_count == 3; }));
    EXPECT_EQ(telephony.caller_ids, (std::vector<std::u16string>{u"+15551234"}));
    EXPECT_NE(line.call, 0u);
    // The handle is saved now because the disconnect sets line.call back to 0.
    const HCALL ended = line.call;
    state(id, call, LINECALLSTATE_DISCONNECTED);
    ASSERT_TRUE(pump_until([&] { return line.call == 0; }));
    EXPECT_EQ(line.ring_count, 0u);

    // The call stays readable after it ended.
    std::vector<DWORD> buffer(256);
    auto* info = reinterpret_cast<LINECALLINFO*>(buffer.data());
    // lineGetCallInfo learns the room available from this field, so it has to be filled in before
    // the call.
    info->dwTotalSize = static_cast<DWORD>(buffer.size() * sizeof(DWORD));
    ASSERT_EQ(lineGetCallInfo(ended, info), 0);
    EXPECT_EQ(caller_id_of(*info, info->dwTotalSize), u"+15551234");
}

TEST_F(Lines, LongCallerIdAndLineNameGrowTheirBuffers) {
    // At two bytes a character the name takes 1400 bytes and the caller id below 1800. The line
    // opening shows that its capabilities were read in spite of the long name; the id must then
    // arrive uncut.
    const std::u16string long_name(700, u'n');
    const DWORD id = set_lines({voice_line(long_name)}).front();
    RecordingTelephony telephony;
    TelephoneLine& line = *telephony.lines().front();
    ASSERT_NE(line.line, 0u);
    const std::u16string long_id(900, u'7');
    DeviceCall call;
    ring(id, call, long_id, 1);
    ASSERT_TRUE(pump_until([&] { return line.ring_count == 1; }));
    EXPECT_EQ(telephony.caller_ids, (std::vector<std::u16string>{long_id}));
}

TEST_F(Lines, CapabilitiesPastTheBoundLeaveTheLineClosed) {
    // The first name alone takes 80000 bytes. That line keeps its place in lines() with a handle
    // of 0, and its failure does not stop the second from opening.
    set_lines({voice_line(std::u16string(40000, u'n')), voice_line()});
    RecordingTelephony telephony;
    ASSERT_EQ(telephony.lines().size(), 2u);
    EXPECT_EQ(telephony.lines()[0]->line, 0u);
    EXPECT_NE(telephony.lines()[1]->line, 0u);
}

TEST_F(Lines, AnEmptyCallerIdIsPassedOnEmpty) {
    const DWORD id = set_lines({voice_line()}).front();
    RecordingTelephony telephony;
    TelephoneLine& line = *telephony.lines().front();
    DeviceCall call;
    ring(id, call, u"", 1);
    ASSERT_TRUE(pump_until([&] { return line.ring_count == 1; }));
    // One entry that is empty, not an empty list: the event is reported even without a number.
    EXPECT_EQ(telephony.caller_ids, (std::vector<std::u16string>{u""}));
}

TEST_F(Lines, CallerIdIsReadOnlyWithinTheRecord) {
    struct Case {
        const char* name;
        DWORD size;
        DWORD offset;
        // The number of bytes caller_id_of is told it may read, which need not be the size of the
        // storage behind it.
        DWORD buffer;
        std::u16string expected;
    };
    // "1234" with its terminator is 5 characters, or 10 bytes. Where the buffer ends 6 bytes after
    // the structure, 3 characters fit and "123" remains. A size of 1 is less than one character,
    // and an odd offset is not aligned for 16-bit text; both answer empty.
    const Case cases[] = {
        {"size 0", 0, sizeof(LINECALLINFO), 200, u""},
        {"size 1", 1, sizeof(LINECALLINFO), 200, u""},
        {"terminator only", 2, sizeof(LINECALLINFO), 200, u""},
        {"whole text", 10, sizeof(LINECALLINFO), 200, u"1234"},
        {"offset past the buffer", 10, 4000, 200, u""},
        {"size past the buffer", 1000, sizeof(LINECALLINFO), sizeof(LINECALLINFO) + 6, u"123"},
        {"odd offset", 10, sizeof(LINECALLINFO) + 1, 200, u""},
    };
    for (const Case& c : cases) {
        std::vector<DWORD> buffer(64, 0);
        auto* info = reinterpret_cast<LINECALLINFO*>(buffer.data());
        const char16_t text[] = u"1234";
        // The text goes directly behind the structure, where an offset of sizeof(LINECALLINFO)
        // points.
        std::memcpy(reinterpret_cast<BYTE*>(info) + sizeof(LINECALLINFO), text, sizeof text);
        info->dwCallerIDSize = c.size;
        info->dwCallerIDOffset = c.offset;
        EXPECT_EQ(caller_id_of(*info, c.buffer), c.expected) << c.name;
    }
}

TEST_F(Lines, AFailedCallInfoReadSetsNothing) {
    set_lines({voice_line()});
    RecordingTelephony telephony;
    TelephoneLine& line = *telephony.lines().front();
    // Calls the callback directly, so no pumping is needed. The handle belongs to no call, which
    // makes reading the call's information fail; the line travels as the instance argument.
    LineCallbackFunc(0x7FFF0000u, LINE_CALLINFO, reinterpret_cast<DWORD_PTR>(&line), LINECALLINFOSTATE_CALLERID, 0, 0);
    EXPECT_EQ(line.call, 0u);
    EXPECT_TRUE(telephony.caller_ids.empty());
}

TEST_F(Lines, OnlyVoiceLinesOpenEachWithTheVersionItNegotiated) {
    DeviceLine data = voice_line(u"Data");
    data.media_modes = 0x10;  // data modem only
    DeviceLine older = voice_line(u"Older");
    // An ordinary line settles on version 131074, which is 0x20002. This one goes no higher than
    // 0x20001 and still opens, with the lower version.
    older.version_high = 0x20001;
    DeviceLine unknown = voice_line(u"Future");
    // Lowest and highest are both 0x30000, so the line offers nothing at or below 0x20002 and
    // stays closed.
    unknown.version_low = unknown.version_high = 0x30000;
    set_lines({data, older, unknown});
    RecordingTelephony telephony;
    ASSERT_EQ(telephony.lines().size(), 3u);
    EXPECT_EQ(telephony.lines()[0]->line, 0u);
    EXPECT_NE(telephony.lines()[1]->line, 0u);
    EXPECT_EQ(telephony.lines()[2]->line, 0u);
}

TEST_F(Lines, EventsOfAnotherLineAreRefused) {
    const std::vector<DWORD> ids = set_lines({voice_line(), voice_line(u"Second")});
    RecordingTelephony telephony;
    TelephoneLine& first = *telephony.lines()[0];
    TelephoneLine& second = *telephony.lines()[1];
    DeviceCall call;
    ring(ids[1], call, u"+2", 2);
    // No line has this id. If the event were taken by either line, its ring count would read 9.
    line_inject(ids[1] + 100, LINE_LINEDEVSTATE, LINEDEVSTATE_RINGING, 9, call);
    ASSERT_TRUE(pump_until([&] { return second.ring_count == 2; }));
    // The stray event was injected last, so seeing the second ring does not prove it was dealt
    // with. The condition never holds; the call just pumps for another 100 ms, and its false
    // answer is ignored.
    pump_until([] { return false; }, 100);
    EXPECT_EQ(first.ring_count, 0u);
    EXPECT_EQ(second.ring_count, 2u);
}

// Sends the bytes to every endpoint of the device, as another process could.
void send_raw(const std::string& lines_folder, const void* bytes, std::size_t size) {
    const int sender = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(sender, 0);
    for (const auto& entry : std::filesystem::directory_iterator(lines_folder)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = entry.path().string();
        // Strictly less, because the terminator copied below needs a byte too.
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ::sendto(sender, bytes, size, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    ::close(sender);
}

TEST_F(Lines, MalformedRecordsAreRefused) {
    const DWORD id = set_lines({voice_line()}).front();
    RecordingTelephony telephony;
    TelephoneLine& line = *telephony.lines().front();
    const std::string folder = device_.root() + "/.system/lines";
    // The pattern for the other records, each of which breaks one rule. Zeroing it first leaves
    // the fields not set here at 0.
    LineEventRecord good{};
    good.size = sizeof good;
    good.line_id = id;
    good.message = LINE_LINEDEVSTATE;
    good.param1 = LINEDEVSTATE_RINGING;
    // The line takes its ring count from the event instead of counting events. Each kind of record
    // has its own number, so the final count tells which was accepted.
    good.param3 = 5;

    LineEventRecord wrong_size_field = good;
    // The datagram is sent at full length, so only the size stated inside it is wrong.
    wrong_size_field.size = sizeof good - 4;
    wrong_size_field.param3 = 1;
    LineEventRecord too_long = good;
    // One character more than the maximum.
    too_long.caller_id_length = MAX_CALLER_ID + 1;
    too_long.param3 = 2;
    LineEventRecord other_line = good;
    other_line.line_id = id + 7;
    other_line.param3 = 3;
    send_raw(folder, &wrong_size_field, sizeof wrong_size_field);
    send_raw(folder, &too_long, sizeof too_long);
    send_raw(folder, &other_line, sizeof other_line);
    LineEventRecord short_datagram = good;
    short_datagram.param3 = 4;
    // The opposite case: the record states the right size, but the datagram ends 2 bytes early.
    send_raw(folder, &short_datagram, sizeof short_datagram - 2);
    // A complete record followed by 16 extra bytes. It also carries the number 4, as both test the
    // datagram's length.
    std::vector<char> long_datagram(sizeof good + 16, 0);
    std::memcpy(long_datagram.data(), &short_datagram, sizeof short_datagram);
    send_raw(folder, long_datagram.data(), long_datagram.size());
    // The one sound record, last, shows that the others were read and dropped.
    send_raw(folder, &good, sizeof good);
    ASSERT_TRUE(pump_until([&] { return line.ring_count != 0; }));
    EXPECT_EQ(line.ring_count, 5u);
}

class LineLog : public Lines {
protected:
    // Logging is on before a test constructs its Telephony, because setting up the lines already
    // writes entries the tests look for.
    void SetUp() override {
        ASSERT_TRUE(registry_set_dword(u"HKEY_CURRENT_USER\\Software\\Orvane", u"Log", 1));
        log() << "";
    }
    // Runs before the fixture's destructor, while the device whose registry it writes still
    // exists.
    void TearDown() override {
        registry_set_dword(u"HKEY_CURRENT_USER\\Software\\Orvane", u"Log", 0);
        log() << "";
    }
    std::string log_text() const {
        const std::string bytes = device_.read_file(u"\\Temp\\" + expand_path(u"%app_name%.txt"));
        std::string text;
        // Skips the two leading bytes, then keeps the low byte of each UTF-16LE character, which
        // suffices for ASCII. An odd byte at the end is left out, and an empty file gives an empty
        // text.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += bytes[i];
        return text;
    }
};

TEST_F(LineLog, CallStatesAreLoggedAsTheyAre) {
    const DWORD id = set_lines({voice_line()}).front();
    RecordingTelephony telephony;
    TelephoneLine& line = *telephony.lines().front();
    DeviceCall call;
    ring(id, call, u"+1", 1);
    // Disconnected comes last because the wait below looks for the line to be idle again.
    for (const DWORD s : {LINECALLSTATE_DIALTONE, LINECALLSTATE_BUSY, LINECALLSTATE_SPECIALINFO,
                          LINECALLSTATE_CONNECTED, LINECALLSTATE_DISCONNECTED})
        state(id, call, s);
    // An idle line has no call and no rings before the first event too. Requiring a caller id
    // keeps the wait from ending at once.
    ASSERT_TRUE(pump_until([&] { return line.call == 0 && line.ring_count == 0 && !telephony.caller_ids.empty(); }));
    const std::string text = log_text();
    // Looked up one by one, so their order in the log is not checked, but blanks and spelling must
    // match exactly, such as the double L before BUSY. The size of 6 is "+1" with its terminator:
    // 3 characters of 2 bytes.
    for (const char* expected :
         {"TelephoneLine: device id = 0\n", "TelephoneLine: version = 131074\n", "TelephoneLine: caps = 4\n",
          "TelephoneLine: line open = 0\n", "LineCallbackFunc \nLINE_CALLSTATE \nLINECALLSTATE_OFFERING\n",
          "LINE_CALLSTATE = 32768 \nLINE_CALLSTATE 1\nLINE_CALLSTATE size = 6 \nLINE_CALLSTATE id = +1 \n",
          "LINE_LINEDEVSTATE \nLINEDEVSTATE_RINGING \nLINEDEVSTATE_RINGING1 \n", "LINECALLSTATE_DIALTONE\n",
          "LLINECALLSTATE_BUSY\n", "LINECALLSTATE_SPECIALINFO\n", "LINECALLSTATE_CONNECTED\n",
          "LINECALLSTATE_DISCONNECTED\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
}

TEST_F(LineLog, APhoneWithoutVoiceLinesOpensNoneAndLogsEachLinesCaps) {
    DeviceLine data = voice_line(u"Data");
    // The log writes the modes in decimal, so 0x10 appears as caps = 16.
    data.media_modes = 0x10;
    set_lines({data, data});
    RecordingTelephony telephony;
    for (const auto& line : telephony.lines())
        EXPECT_EQ(line->line, 0u);
    const std::string text = log_text();
    std::size_t caps = 0;
    // Counts the entries by searching on from one past each hit; two lines must give two.
    for (std::size_t at = text.find("TelephoneLine: caps = 16\n"); at != std::string::npos;
         at = text.find("TelephoneLine: caps = 16\n", at + 1))
        ++caps;
    EXPECT_EQ(caps, 2u);
    // For a line without voice no attempt to open is logged, not even a failed one.
    EXPECT_EQ(text.find("line open"), std::string::npos);
}

}  // namespace
