#include "device/phoneprog/page_text.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/device.h"
#include "platform/utf8.h"

namespace {

bool is_space(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

std::u16string lowered(std::u16string text) {
    for (char16_t& c : text)
        c = lower(c);
    return text;
}

bool ends_with(const std::u16string& text, const std::u16string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The character a numeric entity names; U+FFFD for none.
std::u16string numeric_entity(const std::u16string& digits) {
    const bool hex = !digits.empty() && lower(digits[0]) == u'x';
    const std::size_t first = hex ? 1 : 0;
    if (digits.size() == first)
        return {};
    unsigned long value = 0;
    for (std::size_t i = first; i < digits.size(); ++i) {
        const char16_t c = lower(digits[i]);
        unsigned digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else
            return {};
        value = value * (hex ? 16 : 10) + digit;
        if (value > 0x10FFFF)
            return u"\uFFFD";
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        return u"\uFFFD";
    if (value < 0x10000)
        return std::u16string(1, static_cast<char16_t>(value));
    value -= 0x10000;
    return {static_cast<char16_t>(0xD800 + (value >> 10)), static_cast<char16_t>(0xDC00 + (value & 0x3FF))};
}

// The text an entity's name (between & and ;) stands for; empty when it is not known.
std::u16string entity(const std::u16string& name) {
    static const struct {
        const char16_t* name;
        const char16_t* text;
    } named[] = {{u"amp", u"&"}, {u"lt", u"<"}, {u"gt", u">"}, {u"quot", u"\""}, {u"apos", u"'"}, {u"nbsp", u" "}};
    if (!name.empty() && name[0] == u'#')
        return numeric_entity(name.substr(1));
    for (const auto& known : named)
        if (name == known.name)
            return known.text;
    return {};
}

bool is_block_tag(const std::u16string& tag) {
    static const char16_t* const blocks[] = {u"p",     u"div",   u"br",      u"li",   u"ul",  u"ol",
                                             u"tr",    u"table", u"hr",      u"pre",  u"dt",  u"dd",
                                             u"dl",    u"body",  u"section", u"html", u"nav", u"article",
                                             u"header", u"footer", u"blockquote", u"h1", u"h2", u"h3",
                                             u"h4",    u"h5",    u"h6"};
    for (const char16_t* block : blocks)
        if (tag == block)
            return true;
    return false;
}

// Elements whose content is not shown.
bool is_hidden_tag(const std::u16string& tag) {
    return tag == u"head" || tag == u"title" || tag == u"script" || tag == u"style";
}

class PageReader {
public:
    explicit PageReader(const std::u16string& html) : html_(html) {}

    std::vector<PageBlock> read() {
        while (at_ < html_.size()) {
            if (starts_markup())
                read_markup();
            else if (html_[at_] == u'&')
                read_entity();
            else
                add_text(html_[at_++]);
        }
        end_block(PageBlock::Kind::paragraph);
        return std::move(blocks_);
    }

private:
    // A '<' not followed by a name, '/' or '!' is text ("a < b").
    bool starts_markup() const {
        if (html_[at_] != u'<' || at_ + 1 >= html_.size())
            return false;
        const char16_t next = lower(html_[at_ + 1]);
        return (next >= u'a' && next <= u'z') || next == u'/' || next == u'!';
    }

    void read_markup() {
        if (html_.compare(at_, 4, u"<!--") == 0) {
            const std::size_t end = html_.find(u"-->", at_ + 4);
            at_ = end == std::u16string::npos ? html_.size() : end + 3;
            return;
        }
        const std::size_t end = html_.find(u'>', at_);
        const std::u16string inside = html_.substr(at_ + 1, end == std::u16string::npos ? std::u16string::npos : end - at_ - 1);
        at_ = end == std::u16string::npos ? html_.size() : end + 1;
        const bool closing = !inside.empty() && inside[0] == u'/';
        std::size_t name_end = closing ? 1 : 0;
        while (name_end < inside.size() && !is_space(inside[name_end]) && inside[name_end] != u'/')
            ++name_end;
        const std::u16string tag = lowered(inside.substr(closing ? 1 : 0, name_end - (closing ? 1 : 0)));
        if (is_hidden_tag(tag)) {
            if (!closing)
                ++hidden_;
            else if (hidden_ > 0)
                --hidden_;
            return;
        }
        if (!is_block_tag(tag))
            return;
        end_block(kind_);
        kind_ = closing ? PageBlock::Kind::paragraph : kind_of(tag);
    }

    static PageBlock::Kind kind_of(const std::u16string& tag) {
        if (tag == u"h1")
            return PageBlock::Kind::heading;
        if (tag.size() == 2 && tag[0] == u'h' && tag[1] >= u'2' && tag[1] <= u'6')
            return PageBlock::Kind::subheading;
        return tag == u"li" ? PageBlock::Kind::item : PageBlock::Kind::paragraph;
    }

    void read_entity() {
        const std::size_t end = html_.find(u';', at_);
        // Entity names are short: a lone '&' is text.
        if (end != std::u16string::npos && end - at_ <= 10) {
            const std::u16string text = entity(html_.substr(at_ + 1, end - at_ - 1));
            if (!text.empty()) {
                for (const char16_t c : text)
                    add_text(c == u'\u00A0' ? u' ' : c);
                at_ = end + 1;
                return;
            }
        }
        add_text(html_[at_++]);
    }

    void add_text(char16_t c) {
        if (hidden_ > 0)
            return;
        if (is_space(c)) {
            space_ = !text_.empty();
            return;
        }
        if (space_)
            text_ += u' ';
        space_ = false;
        text_ += c;
    }

    void end_block(PageBlock::Kind kind) {
        if (!text_.empty())
            blocks_.push_back({kind, std::move(text_)});
        text_.clear();
        space_ = false;
    }

    const std::u16string& html_;
    std::size_t at_ = 0;
    int hidden_ = 0;  // depth of elements whose content is not shown
    bool space_ = false;
    PageBlock::Kind kind_ = PageBlock::Kind::paragraph;
    std::u16string text_;
    std::vector<PageBlock> blocks_;
};

}  // namespace

std::vector<PageBlock> page_blocks(const std::string& html) {
    const std::u16string text = from_utf8(html);
    return PageReader(text).read();
}

std::optional<std::u16string> local_page_path(const std::u16string& command_line) {
    std::size_t first = 0, last = command_line.size();
    while (first < last && is_space(command_line[first]))
        ++first;
    while (last > first && is_space(command_line[last - 1]))
        --last;
    std::u16string path = command_line.substr(first, last - first);
    if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"')
        path = path.substr(1, path.size() - 2);
    const std::u16string folded = lowered(path);
    if (path.empty() || folded.find(u"://") != std::u16string::npos)
        return std::nullopt;
    if (!ends_with(folded, u".htm") && !ends_with(folded, u".html"))
        return std::nullopt;
    return path;
}

std::optional<std::vector<PageBlock>> read_page(const std::u16string& device_path) {
    const std::string host = device_to_host_path(device_path);
    // Only a regular file: a pipe or a device would make the read wait for ever.
    std::error_code error;
    if (host.empty() || !std::filesystem::is_regular_file(host, error))
        return std::nullopt;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(host.c_str(), "rb"), std::fclose);
    if (!file)
        return std::nullopt;
    // One byte more than the limit tells a page that is too large.
    std::string bytes(PAGE_MAX_BYTES + 1, '\0');
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (got > PAGE_MAX_BYTES || std::ferror(file.get()))
        return std::nullopt;
    bytes.resize(got);
    return page_blocks(bytes);
}
