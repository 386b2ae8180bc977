/*
 * Checks the registry helpers, which take one text holding root name and key. split_registry_path
 * cuts that text into a root handle and a sub key, and the get and set functions are called with
 * the same kind of text. Getters answer false for a missing value or one of another type and leave
 * the caller's variable alone. Two tests call the platform functions directly, to look at a key
 * without creating it and to store strings that registry_set_string would not produce.
 */
#include "foundation/registry.h"

#include "platform/registry.h"
#include "tests/foundation/device_fixture.h"

namespace {

using RegistryTest = DeviceTest;

const std::u16string KEY = u"HKEY_CURRENT_USER\\Software\\Orvane";

TEST(RegistryPath, RootNamesAreExactPrefixes) {
    struct Case {
        std::u16string path;
        bool known;
        HKEY root;
        std::u16string sub_key;
    };
    // The root name must match in case, and either slash may follow it. A root alone is known and
    // has an empty sub key; an unknown root gives a zero handle.
    const Case cases[] = {
        {u"HKEY_LOCAL_MACHINE\\Software\\Apps\\X", true, HKEY_LOCAL_MACHINE, u"Software\\Apps\\X"},
        {u"HKEY_CURRENT_USER\\Software\\Orvane", true, HKEY_CURRENT_USER, u"Software\\Orvane"},
        {u"HKEY_CLASSES_ROOT/x", true, HKEY_CLASSES_ROOT, u"x"},
        {u"HKEY_USERS\\.Default", true, HKEY_USERS, u".Default"},
        {u"HKEY_USERS", true, HKEY_USERS, u""},
        {u"hkey_current_user\\x", false, 0, u""},
        {u"Software\\Orvane", false, 0, u""},
    };
    for (const Case& c : cases) {
        // Both presets must be overwritten even when the path is refused.
        std::u16string sub_key = u"old";
        HKEY root = 99;
        EXPECT_EQ(split_registry_path(c.path, sub_key, root), c.known);
        EXPECT_EQ(root, c.root);
        EXPECT_EQ(sub_key, c.sub_key);
    }
}

TEST_F(RegistryTest, ValuesRoundTripAndTypesAreKeptApart) {
    EXPECT_TRUE(registry_set_dword(KEY, u"Log", 1));
    // The Cyrillic letter shows that text beyond ASCII survives the round trip.
    EXPECT_TRUE(registry_set_string(KEY, u"Skin", u"Black \u0416"));
    EXPECT_TRUE(registry_set_string(KEY, u"Empty", u""));
    DWORD number = 7;
    EXPECT_TRUE(registry_get_dword(KEY, u"log", number));  // value names without regard to case
    EXPECT_EQ(number, 1u);
    std::u16string text = u"preset";
    EXPECT_TRUE(registry_get_string(KEY, u"Skin", text));
    EXPECT_EQ(text, u"Black \u0416");
    // A stored empty string counts as found and replaces the text left from the read before; the
    // caller can tell it from a missing value by the result.
    EXPECT_TRUE(registry_get_string(KEY, u"Empty", text));
    EXPECT_EQ(text, u"");

    text = u"preset";
    // Log holds a number, so reading it as a string fails and the preset stays.
    EXPECT_FALSE(registry_get_string(KEY, u"Log", text));
    EXPECT_EQ(text, u"preset");
    number = 7;
    EXPECT_FALSE(registry_get_dword(KEY, u"Skin", number));
    EXPECT_FALSE(registry_get_dword(KEY, u"Missing", number));
    EXPECT_EQ(number, 7u);

    bool flag = false;
    // A bool is read from a number value. Null may be passed when only the presence of the value
    // matters.
    EXPECT_TRUE(registry_get_bool(KEY, u"Log", &flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(registry_get_bool(KEY, u"Log", nullptr));
    EXPECT_FALSE(registry_get_bool(KEY, u"Skin", &flag));
}

TEST_F(RegistryTest, ReadingCreatesTheMissingKey) {
    const std::u16string key = u"HKEY_CURRENT_USER\\Software\\Orvane\\Fresh";
    DWORD value = 42;
    EXPECT_FALSE(registry_get_dword(key, u"Log", value));
    EXPECT_EQ(value, 42u);
    HKEY opened = 0;
    // RegOpenKeyExW does not create keys, so its success proves that the failed read above did.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Orvane\\Fresh", 0, KEY_READ, &opened), ERROR_SUCCESS);
    RegCloseKey(opened);
}

TEST_F(RegistryTest, StringWithoutTerminatorOrOddSizeStaysInside) {
    HKEY key = 0;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Orvane", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    const char16_t raw[] = u"abcd";
    // Eight bytes are the four characters without a terminating zero; the reader must stop at the
    // stored size.
    ASSERT_EQ(RegSetValueExW(key, u"Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), 8), ERROR_SUCCESS);
    // Five bytes are two whole characters and one stray byte, which is dropped: "ab".
    ASSERT_EQ(RegSetValueExW(key, u"Odd", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), 5), ERROR_SUCCESS);
    RegCloseKey(key);
    std::u16string text;
    EXPECT_TRUE(registry_get_string(KEY, u"Bare", text));
    EXPECT_EQ(text, u"abcd");
    EXPECT_TRUE(registry_get_string(KEY, u"Odd", text));
    EXPECT_EQ(text, u"ab");
}

}  // namespace
