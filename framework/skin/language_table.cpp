#include "framework/skin/language_table.h"

#include <algorithm>

#include "foundation/archive.h"
#include "foundation/file_stream.h"
#include "foundation/log.h"

namespace {

// The table that loaded last and still exists: what the free translate reads.
const LanguageTable* current_table = nullptr;

bool is_line_end(char16_t ch) { return ch == u'\r' || ch == u'\n'; }

// The separators of a language file: blank, TAB, LF, VT, FF and CR. Other Unicode spaces (a
// no-break space in a translation) are text.
bool is_separator(char16_t ch) { return ch == u' ' || (ch >= u'\t' && ch <= u'\r'); }

// The whole source, or nothing when it is not open or a read comes up short.
bool read_all(ByteReader& reader, ByteBuffer& out) {
    if (!reader.is_open())
        return false;
    const int size = reader.size();
    if (size < 0)
        return false;
    ByteBuffer data(size);
    if (size > 0 && reader.read(data.data(), size) != size)
        return false;
    out = data;
    return true;
}

// The UTF-16 mark decides the decoding whatever the length: a copy cut short by an odd byte is
// still UTF-16, its last half unit dropped.
int text_length(ByteBuffer& data) {
    const int size = data.size();
    const bool wide = size >= 2 && data.data()[0] == 0xFF && data.data()[1] == 0xFE;
    return wide ? size & ~1 : size;
}

}  // namespace

std::map<std::u16string, std::u16string> parse_language_text(std::u16string_view text) {
    std::map<std::u16string, std::u16string> table;
    const std::size_t end = text.size();
    std::size_t i = 0;
    while (true) {
        while (i < end && is_separator(text[i]))
            ++i;
        if (i == end)
            break;
        const std::size_t key_start = i;
        while (i < end && !is_separator(text[i]) && text[i] != u'=')
            ++i;
        const std::u16string_view key = text.substr(key_start, i - key_start);
        if (i < end && text[i] == u'=') {
            ++i;
        } else {
            while (i < end && is_separator(text[i]) && !is_line_end(text[i]))
                ++i;
        }
        const std::size_t value_start = i;
        while (i < end && !is_line_end(text[i]))
            ++i;
        if (!key.empty())
            table[std::u16string(key)] = std::u16string(text.substr(value_start, i - value_start));
    }
    return table;
}

LanguageTable::~LanguageTable() {
    if (current_table == this)
        current_table = nullptr;
}

bool LanguageTable::load(const std::u16string& path) {
    FileStream file(path, 0);
    return load_from(file, path);
}

bool LanguageTable::load_from(ByteReader& reader, const std::u16string& path) {
    ByteBuffer data;
    if (!read_all(reader, data)) {
        if (reader.is_open())
            log() << "LanguageTable::load short read {" << path << "}\n";
        return false;
    }
    const int length = text_length(data);
    MemoryReader memory(data);
    std::map<std::u16string, std::u16string> parsed = parse_language_text(read_text_wide(memory, length));
    // A file without a single entry would show every key raw: it is no language.
    if (parsed.empty()) {
        log() << "LanguageTable::load no entry {" << path << "}\n";
        return false;
    }
    texts = std::move(parsed);
    file_name = path;
    current_table = this;
    return true;
}

std::u16string LanguageTable::translate(std::u16string_view key) const {
    const auto it = texts.find(std::u16string(key));
    return it == texts.end() ? std::u16string(key) : it->second;
}

std::u16string translate(std::u16string_view key) {
    return current_table == nullptr ? std::u16string(key) : current_table->translate(key);
}
