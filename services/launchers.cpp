#include "services/launchers.h"

#include "foundation/log.h"
#include "foundation/paths.h"
#include "framework/app/application.h"
#include "platform/kernel.h"
#include "platform/phone/mapi.h"
#include "platform/phone/phone_api.h"
#include "platform/window/shell.h"
#include "platform/shell_exec.h"
#include "platform/window/window.h"
#include "services/shell_services.h"

namespace {

void pause_frame_loop() {
    if (Application* app = Application::instance())
        app->pause();
}

// The value between double quotes, its own double quotes dropped so that it stays one argument.
std::u16string quoted(const std::u16string& value) { return u"\"" + remove_chars(value, u"\"") + u"\""; }

bool program_path(const std::u16string& path, std::u16string& out) {
    out = to_lower(expand_path(path));
    return true;
}

// Clears the caller's pointer as well, so a second release of the same variable does nothing.
template <class T>
void release(T*& object) {
    if (object)
        object->Release();
    object = nullptr;
}

}  // namespace

int make_call(const std::u16string& number) {
    HMODULE module = load_library(u"phone.dll");
    const auto make = module ? reinterpret_cast<PhoneMakeCallProc>(GetProcAddress(module, "PhoneMakeCall")) : nullptr;
    if (!make) {
        free_module(module);
        return 0;
    }
    PHONEMAKECALLINFO info{};
    info.cbSize = PHONEMAKECALLINFO_SIZE;
    info.dwFlags = PMCF_DEFAULT;
    info.pszDestAddress = number.c_str();
    // The procedure lives in the loaded module, so the module is freed only after the call
    // returns; info borrows the text of number, which outlives the call.
    const LONG answer = make(&info);
    free_module(module);
    return answer == 0 ? 1 : 0;
}

void open_url(const std::u16string& url) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = 60;
    info.lpVerb = u"open";
    info.lpFile = u"iexplore.exe";
    info.lpParameters = url.c_str();
    info.nShow = SW_SHOWNORMAL;
    ShellExecuteExW(&info);
}

void open_mail_program(const std::u16string& command_line) {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExW(&version);
    const char16_t* program = version.dwMajorVersion > 2 ? u"\\Windows\\Tmail.exe" : u"\\Windows\\pmail.exe";
    // CreateProcessW takes a writable command line, hence the copy of the const parameter.
    std::u16string line = command_line;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process))
        return;
    // Closing the two handles does not end the program; it only gives up this process's references
    // to it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// Store "SMS", number "123" and an empty body give: -service "SMS" -to "123" -body "". The quotes
// keep the empty body present as an argument.
std::u16string compose_command_line(const std::u16string& store, const std::u16string& to, const std::u16string& body) {
    return u"-service " + quoted(store) + u" -to " + quoted(to) + u" -body " + quoted(body);
}

void compose_message(const std::u16string& to, const std::u16string& body) {
    for (const std::u16string& store : list_message_stores()) {
        if (store.find(u"SMS") == std::u16string::npos)
            continue;
        const std::u16string line = compose_command_line(store, to, body);
        log() << u"cmd_line = " << line << u"\n";
        open_mail_program(line);
        return;
    }
}

// Session ownership depends on the result: with S_OK or ERROR_NOT_FOUND the session still belongs
// to the caller, while every other failure has released it here. The table is released on each
// path that obtained it.
HRESULT find_message_store(std::vector<std::u16string>& names, const std::u16string& wanted, IMAPISession* session,
                           IMsgStore** store) {
    IMAPITable* table = nullptr;
    HRESULT result = session->GetMsgStoresTable(MAPI_UNICODE, &table);
    if (FAILED(result)) {
        session->Release();
        return result;
    }
    for (;;) {
        // One row is fetched per pass; the table keeps its own cursor, so the next pass gets the
        // following store.
        SRowSet* rows = nullptr;
        result = table->QueryRows(1, 0, &rows);
        if (FAILED(result))
            break;
        // Running out of rows and a row whose first column is not the entry identifier end the
        // search alike, as not found.
        if (rows->cRows == 0 || rows->aRow[0].cValues == 0 || rows->aRow[0].lpProps[0].ulPropTag != PR_ENTRYID) {
            FreeProws(rows);
            table->Release();
            return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
        }
        const SBinary entry = rows->aRow[0].lpProps[0].Value.bin;
        IMsgStore* opened = nullptr;
        // entry.lpb points into the row set, so the rows can be freed only after the store is
        // opened.
        result = session->OpenMsgStore(0, entry.cb, entry.lpb, nullptr, 0, &opened);
        FreeProws(rows);
        if (FAILED(result))
            break;
        const SPropTagArray tags = {1, {PR_DISPLAY_NAME}};
        ULONG count = 0;
        SPropValue* props = nullptr;
        result = opened->GetProps(&tags, MAPI_UNICODE, &count, &props);
        if (FAILED(result) || count != 1) {
            MAPIFreeBuffer(props);
            opened->Release();
            // A successful call with a count other than 1 must become a failure: the session is
            // released below, and a success code would make list_message_stores use it again.
            result = FAILED(result) ? result : E_FAIL;
            break;
        }
        // The text is copied because the property buffer is freed next.
        const std::u16string name = props[0].Value.lpszW ? props[0].Value.lpszW : u"";
        MAPIFreeBuffer(props);
        names.push_back(name);
        log() << u"Store name: " << name << u"\n";
        // An empty wanted name lists every store: an empty-named store must not end the list.
        if (!wanted.empty() && same_path(name, wanted)) {
            table->Release();
            *store = opened;
            return S_OK;
        }
        opened->Release();
    }
    // Reached only by the breaks above, all of them with a failed result.
    table->Release();
    session->Release();
    return result;
}

std::vector<std::u16string> list_message_stores() {
    std::vector<std::u16string> names;
    if (FAILED(MAPIInitialize(nullptr)))
        return names;
    IMAPISession* session = nullptr;
    if (FAILED(MAPILogonEx(0, nullptr, nullptr, 0, &session)) || !session) {
        MAPIUninitialize();
        return {};
    }
    IMsgStore* store = nullptr;
    const HRESULT result = find_message_store(names, u"", session, &store);
    // The empty wanted name matches no store, so store is still null here and this does nothing.
    release(store);
    // A failure of the messaging interfaces has released the session already.
    if (result == HRESULT_FROM_WIN32(ERROR_NOT_FOUND) || SUCCEEDED(result)) {
        // Logging off needs a live session, so it comes before the release, and both come before
        // MAPIUninitialize.
        session->Logoff(0, 0, 0);
        release(session);
    } else {
        // Names gathered before the failure are dropped, so a caller gets the full list or an
        // empty one.
        names.clear();
    }
    MAPIUninitialize();
    return names;
}

int ShellServices::make_call(const std::u16string& number) {
    pause_frame_loop();
    // The leading :: selects the free function; without it the method would call itself.
    return ::make_call(number);
}

void ShellServices::open_url(const std::u16string& url) {
    pause_frame_loop();
    ::open_url(url);
}

void ShellServices::send_email(const std::u16string& address) {
    pause_frame_loop();
    open_mail_program(u"mailto:" + address);
}

void ShellServices::send_sms(const std::u16string& number) {
    std::u16string parlet;
    // An installed messenger takes the number as "open:" plus the digits, and this path returns
    // without pausing the frame loop.
    if (find_installed_app(u"Orvane Parlet", u"Parlet.exe", parlet)) {
        execute_file(parlet, u"open:" + number);
        return;
    }
    pause_frame_loop();
    compose_message(number, u"");
}

bool ShellServices::calendar_path(std::u16string& out) const { return program_path(u"%windows%/poutlook.exe", out); }
bool ShellServices::activesync_path(std::u16string& out) const { return program_path(u"%windows%/repllog.exe", out); }
bool ShellServices::camera_path(std::u16string& out) const { return program_path(u"%windows%/camera.exe", out); }
bool ShellServices::browser_path(std::u16string& out) const { return program_path(u"%windows%/iexplore.exe", out); }
