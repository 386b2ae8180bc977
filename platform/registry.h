#pragma once
// The device registry: one database in <root>/.system/registry.db shared by every process of the
// device. Key and value names are matched without regard to case and keep the case they were
// created with. The calls return an error code (ERROR_SUCCESS on success): ERROR_BADDB when the
// database is damaged, ERROR_BUSY when another process held its lock for longer than a call waits
// (about two seconds). Every write is committed in full to the medium; a process that ends
// normally closes the database, leaving every write in the database file itself. Reads of an
// unchanged database are answered from memory; whatever any process commits is seen by the next
// call.
#include <string>

#include "platform/types.h"

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

using REGSAM = DWORD;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0x00000000;
constexpr DWORD REG_OPTION_VOLATILE = 0x00000001;
constexpr DWORD REG_CREATED_NEW_KEY = 0x00000001;
constexpr DWORD REG_OPENED_EXISTING_KEY = 0x00000002;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

// sub_key may hold several levels separated by '\'; every missing level is created.
LONG RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR key_class, DWORD options, REGSAM access,
                     LPSECURITY_ATTRIBUTES security, HKEY* result, LPDWORD disposition);
// ERROR_FILE_NOT_FOUND when the key does not exist.
LONG RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM access, HKEY* result);
LONG RegCloseKey(HKEY key);

// Stored values are bytes as given (REG_SZ as UTF-16LE with its terminating zero). data null:
// *size receives the size needed. *size smaller than the value: ERROR_MORE_DATA, *size the size
// needed, *type the type, data untouched. A missing value: ERROR_FILE_NOT_FOUND.
LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueW(HKEY key, LPCWSTR name);
// Deletes the key with all its sub keys and values.
LONG RegDeleteKeyW(HKEY key, LPCWSTR sub_key);

// Enumeration in order of the names (without regard to case). name_length: in the buffer's size
// in characters, out the name's length without its zero; ERROR_MORE_DATA when it does not fit;
// ERROR_NO_MORE_ITEMS past the last entry. key_class and last_write may be null.
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_length, LPDWORD reserved, LPWSTR key_class,
                   LPDWORD class_length, FILETIME* last_write);
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_length, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD data_size);
// Counts and longest names; every output may be null.
LONG RegQueryInfoKeyW(HKEY key, LPWSTR key_class, LPDWORD class_length, LPDWORD reserved, LPDWORD sub_keys,
                      LPDWORD max_sub_key_length, LPDWORD max_class_length, LPDWORD values,
                      LPDWORD max_value_name_length, LPDWORD max_value_length, LPDWORD security_descriptor,
                      FILETIME* last_write);

// The host path of the device's registry database ("<root>/.system/registry.db").
std::string registry_file();
