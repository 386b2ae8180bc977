#pragma once
// Locale services: the user's language from the host environment (LC_ALL, LC_MESSAGES, LANG;
// English when unset or unknown), time and date texts, day and month names, and case mapping,
// from ICU for every locale and independent of the host's installed locales. The C and POSIX
// locales, and languages ICU has no data for, write English (United States).
#include "platform/types.h"

using LCTYPE = DWORD;

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_NEUTRAL = 0x0000;

constexpr LANGID MAKELANGID(WORD primary, WORD sub) { return static_cast<LANGID>((sub << 10) | primary); }
constexpr WORD PRIMARYLANGID(LANGID id) { return static_cast<WORD>(id & 0x3FF); }
constexpr WORD SUBLANGID(LANGID id) { return static_cast<WORD>(id >> 10); }
constexpr LCID MAKELCID(LANGID language, WORD sort) {
    return static_cast<LCID>(language) | (static_cast<LCID>(sort) << 16);
}
constexpr LANGID LANGIDFROMLCID(LCID id) { return static_cast<LANGID>(id & 0xFFFF); }
constexpr WORD SORT_DEFAULT = 0;

LANGID GetUserDefaultLangID();
LCID GetUserDefaultLCID();

// GetTimeFormatW flags.
constexpr DWORD TIME_NOMINUTESORSECONDS = 0x00000001;
constexpr DWORD TIME_NOSECONDS = 0x00000002;
constexpr DWORD TIME_NOTIMEMARKER = 0x00000004;
constexpr DWORD TIME_FORCE24HOURFORMAT = 0x00000008;
// GetDateFormatW flags.
constexpr DWORD DATE_SHORTDATE = 0x00000001;
constexpr DWORD DATE_LONGDATE = 0x00000002;

// Both return the characters written including the terminating zero (with size 0, the size
// needed), or 0 with the last error set. time null: the current local time. format null: the
// locale's own picture (h H m s t for times, d M y g for dates, '...' quoted text).
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR buffer, int size);
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buffer, int size);

// GetLocaleInfoW kinds.
constexpr LCTYPE LOCALE_ILANGUAGE = 0x00000001;
constexpr LCTYPE LOCALE_SLANGUAGE = 0x00000002;
constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x00001001;
constexpr LCTYPE LOCALE_SNATIVELANGNAME = 0x00000004;
constexpr LCTYPE LOCALE_SDECIMAL = 0x0000000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x0000000F;
constexpr LCTYPE LOCALE_SDATE = 0x0000001D;
constexpr LCTYPE LOCALE_STIME = 0x0000001E;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x0000001F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x00000020;
constexpr LCTYPE LOCALE_S1159 = 0x00000028;
constexpr LCTYPE LOCALE_S2359 = 0x00000029;
constexpr LCTYPE LOCALE_SDAYNAME1 = 0x0000002A;  // Monday; up to LOCALE_SDAYNAME7 (Sunday)
constexpr LCTYPE LOCALE_SDAYNAME7 = 0x00000030;
constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x00000031;
constexpr LCTYPE LOCALE_SABBREVDAYNAME7 = 0x00000037;
constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x00000038;  // January; up to LOCALE_SMONTHNAME12
constexpr LCTYPE LOCALE_SMONTHNAME12 = 0x00000043;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x00000044;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME12 = 0x0000004F;
constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x00000059;
constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x0000005A;
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x00001003;
constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x0000100C;

// Returns the characters written including the terminating zero (size 0: the size needed), or 0
// with the last error set (ERROR_INVALID_PARAMETER for an unknown kind).
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR buffer, int size);

// Case mapping. CharUpperW/CharLowerW map a text in place and return it; a "pointer" whose high
// bits are all zero is one character, which is returned mapped in the low word.
LPWSTR CharUpperW(LPWSTR text);
LPWSTR CharLowerW(LPWSTR text);
DWORD CharUpperBuffW(LPWSTR text, DWORD length);
DWORD CharLowerBuffW(LPWSTR text, DWORD length);
BOOL IsCharUpperW(WCHAR ch);
BOOL IsCharLowerW(WCHAR ch);
BOOL IsCharAlphaW(WCHAR ch);
BOOL IsCharAlphaNumericW(WCHAR ch);
