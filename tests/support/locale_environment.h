#pragma once
// Sets the locale variables (LC_ALL, LC_MESSAGES, LANG; null unsets one) for one test and puts
// the old ones back afterwards, so that no test depends on the host's locale.
#include <cstdlib>
#include <optional>
#include <string>

class LocaleEnvironment {
public:
    LocaleEnvironment(const char* all, const char* messages, const char* lang) {
        for (int i = 0; i < 3; ++i) {
            const char* old = std::getenv(NAMES[i]);
            saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        set(0, all);
        set(1, messages);
        set(2, lang);
    }
    // The user's language set by LANG alone.
    explicit LocaleEnvironment(const char* lang) : LocaleEnvironment(nullptr, nullptr, lang) {}
    ~LocaleEnvironment() {
        for (int i = 0; i < 3; ++i)
            set(i, saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

private:
    static void set(int i, const char* value) {
        if (value)
            setenv(NAMES[i], value, 1);
        else
            unsetenv(NAMES[i]);
    }
    static constexpr const char* NAMES[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> saved_[3];
};
