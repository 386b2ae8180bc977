#pragma once
// What the demo programs of these tests share: their settings from the environment and the
// record file they write down what reached them in, one line each.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

inline std::string demo_env(const char* name, const std::string& fallback = {}) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : fallback;
}

// Appends to the file named by the environment variable; without it, to standard output.
class DemoRecord {
public:
    explicit DemoRecord(const char* variable) {
        const std::string path = demo_env(variable);
        if (!path.empty())
            file_.open(path, std::ios::app);
    }
    void line(const std::string& text) {
        std::ostream& out = file_.is_open() ? static_cast<std::ostream&>(file_) : std::cout;
        out << text << "\n";
        out.flush();
    }

private:
    std::ofstream file_;
};

// The text as one single-quoted shell word (for the tests that start the demos).
inline std::string shell_word(const std::string& text) {
    std::string word = "'";
    for (char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}
