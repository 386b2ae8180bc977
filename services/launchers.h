#pragma once
// Starting the phone's own programs: the dialler, the messaging program, the browser, and the
// lookup of the messaging accounts that finds the text-message store for the composer.
#include <string>
#include <vector>

#include "platform/types.h"

class IMAPISession;
class IMsgStore;

// Places a voice call through "phone.dll"; 1 on success, 0 otherwise.
int make_call(const std::u16string& number);
// Opens the page in the browser; failures are ignored.
void open_url(const std::u16string& url);
// Starts "\Windows\Tmail.exe" (or "\Windows\pmail.exe" on systems of major version 2 or less).
void open_mail_program(const std::u16string& command_line);
// The messaging program's command line composing a text message in the store.
std::u16string compose_command_line(const std::u16string& store, const std::u16string& to, const std::u16string& body);
// Composes a text message in the first store whose name holds "SMS"; nothing without one.
void compose_message(const std::u16string& to, const std::u16string& body);
// Names of the messaging accounts in table order; empty on every messaging failure.
std::vector<std::u16string> list_message_stores();
// Appends every store name read to names until one equals wanted (without regard to case; an
// empty wanted name matches none), which is kept open in store. HRESULT_FROM_WIN32 of
// ERROR_NOT_FOUND when the rows run out.
HRESULT find_message_store(std::vector<std::u16string>& names, const std::u16string& wanted, IMAPISession* session,
                           IMsgStore** store);
