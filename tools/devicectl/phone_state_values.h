#pragma once
// Reading and parsing the phone's values for the console verbs.
#include <string>

#include "platform/types.h"

// A whole number from low to high, or false.
bool parse_number(const std::string& text, unsigned long long low, unsigned long long high, unsigned long long& out);
// Bytes with an optional K or M suffix (1024 and 1048576), at most 0xFFFFFFFF.
bool parse_bytes(const std::string& text, DWORD& out);

// The phone's registry values where the shell reads them.
inline constexpr char16_t PHONE_KEY[] = u"System\\State\\Phone";
inline constexpr char16_t UNREAD_SMS_KEY[] = u"System\\State\\Messages\\SMS\\Unread";
inline constexpr char16_t UNREAD_EMAIL_KEY[] = u"System\\State\\Messages\\TotalEmail\\Unread";
inline constexpr char16_t NETWORK_KEY[] = u"System\\State\\Connections\\Network";
inline constexpr char16_t DESKTOP_KEY[] = u"System\\State\\Connections\\Desktop";

DWORD missed_calls();
bool set_missed_calls(DWORD count);
