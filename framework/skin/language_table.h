#pragma once
// The language table: language keys and their texts, loaded whole from a ".lng" text file.
#include <map>
#include <string>
#include <string_view>

class ByteReader;

class LanguageTable {
public:
    LanguageTable() = default;
    virtual ~LanguageTable();
    LanguageTable(const LanguageTable&) = delete;
    LanguageTable& operator=(const LanguageTable&) = delete;

    // Parses the file and makes it the current table. False, with the table kept, when the file
    // cannot be opened or read whole, or holds no entry. A file that starts with FF FE is UTF-16
    // (an odd last byte dropped), any other single-byte text.
    bool load(const std::u16string& path);
    // The same from an open source; path is what file_name becomes.
    bool load_from(ByteReader& reader, const std::u16string& path);
    // The text of key, or the key itself when the table lacks it.
    std::u16string translate(std::u16string_view key) const;

    std::map<std::u16string, std::u16string> texts;
    std::u16string file_name;  // the path loaded last
};

// Parses the text of a language file: one key and its text a line.
std::map<std::u16string, std::u16string> parse_language_text(std::u16string_view text);

// translate of the table that loaded last and still exists; the key itself without one.
std::u16string translate(std::u16string_view key);
