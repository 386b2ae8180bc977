/*
 * Checks how a language file and a skin file are picked, using files written to the program folder
 * of a temporary device and names remembered in the registry. The load functions try the
 * remembered name first, then the fallbacks, and leave the registry as it was. The menu commands
 * either fill a list of rows or apply the choice named after a # sign, which they remember once it
 * is applied. The fixture pins the locale, because the language fallback depends on it.
 */
#include "framework/skin/skin_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/conversions.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "tests/skin/skin_fixture.h"

namespace {

// Ends in the same name the tests pass to the load and command functions, so values set here are
// the ones those functions look up.
const std::u16string KEY = u"HKEY_CURRENT_USER\\Software\\Orvane\\Brisavel";

// Names the user's locale while it lives (LC_ALL outranks LC_MESSAGES and LANG) and puts the
// host's setting back afterwards.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* locale) {
        // The old value is copied before setenv runs, since setenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv("LC_ALL"))
            saved_ = old;
        setenv("LC_ALL", locale, 1);
    }
    // Scopes nest: one made inside a test puts back the fixture's en_US.UTF-8, and the fixture's
    // own then puts back the host's value.
    ~ScopedLocale() {
        if (saved_)
            setenv("LC_ALL", saved_->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    // A copy would restore the variable a second time, possibly after a later scope had changed
    // it.
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    // Empty when LC_ALL was not set at all, which is different from being set to an empty text.
    std::optional<std::string> saved_;
};

// The program folder of the test process holds the language files and skins/bin.
class SkinChoice : public SkinFixture {
protected:
    void SetUp() override {
        SkinFixture::SetUp();
        app_ = expand_path(u"%app_path%");
        ASSERT_FALSE(app_.empty());
    }
    // A failed assertion here leaves only this helper; the test is marked as failed but runs on.
    void put(const std::u16string& relative, const std::string& bytes) {
        ASSERT_TRUE(device_.write_file(app_ + u"\\" + relative, bytes));
    }
    // Copies the same compiled skin under each name, so the skins differ in name only and all of
    // them can be loaded.
    void put_skin(const std::u16string& name) {
        put(u"skins\\bin\\" + name + u".skin", read_host_file(test_skin_dir() / "default.skin"));
    }
    std::u16string remembered(const std::u16string& value) {
        std::u16string out = u"<none>";
        registry_get_string(KEY, value, out);
        return out;
    }
    std::u16string app_;
    // Set while the fixture object is built, so it already holds when SetUp runs, and is undone
    // after TearDown.
    ScopedLocale locale_{"en_US.UTF-8"};
};

TEST_F(SkinChoice, LanguageFallsBackThroughTheCandidates) {
    put(u"english.lng", "Cancel=Cancel\n");
    put(u"zulu.lng", "Cancel=Khansela\n");
    ASSERT_TRUE(load_current_language(properties_, u"Brisavel"));
    // No registry value: the user's language, English here.
    EXPECT_EQ(to_lower(properties_.file_name), u"%app_path%/english.lng");
    ASSERT_TRUE(registry_set_string(KEY, u"Language", u"zulu"));
    ASSERT_TRUE(load_current_language(properties_, u"Brisavel"));
    EXPECT_EQ(properties_.translate(u"Cancel"), u"Khansela");
    EXPECT_EQ(remembered(u"Language"), u"zulu") << "loading writes nothing";
    EXPECT_TRUE(has_several_languages());
}

TEST_F(SkinChoice, WithoutAChoiceTheUsersLanguageComesBeforeEnglish) {
    put(u"english.lng", "Cancel=Cancel\n");
    put(u"german.lng", "Cancel=Abbrechen\n");
    struct Case {
        const char* locale;
        const char16_t* loaded;
    };
    // de_AT has another country and no encoding part, yet still leads to german.lng: only the
    // language part decides.
    const Case cases[] = {
        {"de_DE.UTF-8", u"%app_path%/german.lng"},
        {"de_AT", u"%app_path%/german.lng"},
        {"en_GB.UTF-8", u"%app_path%/english.lng"},
        {"fr_FR.UTF-8", u"%app_path%/english.lng"},  // no file of the user's language
        {"C", u"%app_path%/english.lng"},
    };
    for (const Case& c : cases) {
        const ScopedLocale locale(c.locale);
        ASSERT_TRUE(load_current_language(properties_, u"Brisavel")) << c.locale;
        EXPECT_EQ(to_lower(properties_.file_name), c.loaded) << c.locale;
    }
}

TEST_F(SkinChoice, NoLanguageFileFails) { EXPECT_FALSE(load_current_language(properties_, u"Brisavel")); }

// The remembered name "gone" has no file throughout. With splash and other present, other is
// taken; once default exists, it wins over other.
TEST_F(SkinChoice, SkinFallsBackToDefaultAndThenAnyButSplash) {
    put_skin(u"splash");
    EXPECT_FALSE(load_current_skin(properties_, u"Brisavel", u""));
    EXPECT_FALSE(has_several_skins());
    put_skin(u"other");
    ASSERT_TRUE(registry_set_string(KEY, u"Skin", u"gone"));
    ASSERT_TRUE(load_current_skin(properties_, u"Brisavel", u""));
    EXPECT_EQ(base_name(properties_.skin_path()), u"other");
    put_skin(u"default");
    ASSERT_TRUE(load_current_skin(properties_, u"Brisavel", u""));
    EXPECT_EQ(properties_.skin_path(), u"%app_path%/skins/bin/default.skin");
    EXPECT_EQ(remembered(u"Skin"), u"gone") << "the stale name stays";
    EXPECT_TRUE(has_several_skins());
}

// The broken file sits under the preferred name, so a failed load must move on to the next
// candidate instead of ending the search.
TEST_F(SkinChoice, ABrokenSkinIsSkipped) {
    put(u"skins\\bin\\default.skin", "not a skin at all");
    put_skin(u"good");
    ASSERT_TRUE(load_current_skin(properties_, u"Brisavel", u""));
    EXPECT_EQ(base_name(properties_.skin_path()), u"good");
}

TEST_F(SkinChoice, LanguageMenuListsFilesAndAppliesAChoice) {
    put(u"english.lng", "A=1\n");
    put(u"Deutsch.lng", "A=2\n");
    ASSERT_TRUE(properties_.load(u"%app_path%/english.lng"));
    std::vector<MenuItem> rows;
    EXPECT_FALSE(on_language_command(properties_, u"Brisavel", u"Language", rows, u"MenuElement"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, u"Language#Deutsch");
    EXPECT_EQ(rows[0].text, u"Deutsch");
    EXPECT_FALSE(rows[0].checked);
    EXPECT_EQ(rows[1].id, u"Language#english");
    EXPECT_TRUE(rows[1].checked);
    EXPECT_EQ(rows[2].id, u"Cancel");
    EXPECT_EQ(rows[2].text, u"");
    EXPECT_EQ(rows[2].row_template, u"MenuElement");

    rows.clear();
    EXPECT_FALSE(on_language_command(properties_, u"Brisavel", u"Language#english", rows, u"MenuElement"))
        << "the language in use";
    // A choice without a file returns false and must not be remembered, or the next start would
    // look for it.
    EXPECT_FALSE(on_language_command(properties_, u"Brisavel", u"Language#missing", rows, u"MenuElement"));
    EXPECT_EQ(remembered(u"Language"), u"<none>");
    EXPECT_TRUE(on_language_command(properties_, u"Brisavel", u"Language#Deutsch", rows, u"MenuElement"));
    EXPECT_EQ(properties_.translate(u"A"), u"2");
    EXPECT_EQ(remembered(u"Language"), u"Deutsch");
    // A command with another prefix is left alone: it returns false and adds no rows.
    EXPECT_FALSE(on_language_command(properties_, u"Brisavel", u"Skin#default", rows, u"MenuElement"));
    EXPECT_TRUE(rows.empty());
}

TEST_F(SkinChoice, SkinMenuOffersAllButSplashAndReloadsOnlyAnotherPath) {
    put_skin(u"default");
    put_skin(u"Night");
    // Written in capitals to show that the splash skin is left out whatever its case.
    put_skin(u"SPLASH");
    ASSERT_TRUE(load_current_skin(properties_, u"Brisavel", u""));
    std::vector<MenuItem> rows;
    EXPECT_FALSE(on_skin_command(properties_, u"Brisavel", u"Skin", rows, u"MenuElement"));
    ASSERT_EQ(rows.size(), 3u);
    // Night comes before default because capitals sort first: N is 0x4E and d is 0x64.
    EXPECT_EQ(rows[0].id, u"Skin#Night");
    EXPECT_EQ(rows[0].text, u"") << "shown as the translation of the id";
    EXPECT_EQ(rows[1].id, u"Skin#default");
    EXPECT_TRUE(rows[1].checked);
    EXPECT_EQ(rows[2].id, u"Cancel");

    EXPECT_FALSE(on_skin_command(properties_, u"Brisavel", u"Skin#default", rows, u"MenuElement"));
    EXPECT_EQ(remembered(u"Skin"), u"<none>");
    // Loaded from a path spelled differently, the same file is loaded again.
    ASSERT_TRUE(properties_.load_skin(app_ + u"\\skins\\bin\\default.skin", screen_at(96)));
    EXPECT_TRUE(on_skin_command(properties_, u"Brisavel", u"Skin#default", rows, u"MenuElement"));
    EXPECT_EQ(remembered(u"Skin"), u"default");
    // The missing skin is refused and the one loaded by the previous command stays in place.
    EXPECT_FALSE(on_skin_command(properties_, u"Brisavel", u"Skin#none", rows, u"MenuElement"));
    EXPECT_EQ(properties_.skin_path(), u"%app_path%/skins/bin/default.skin");
}

}  // namespace
