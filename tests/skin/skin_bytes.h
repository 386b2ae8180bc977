#pragma once
// Skin files built byte by byte, the way another writer might lay them out: each piece is
// appended where the test asks for it, with nothing checked, so that tests can build valid files
// in unusual layouts and corrupt ones on purpose.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class SkinBytes {
public:
    SkinBytes() : bytes(92, 0) {
        const char16_t MAGIC[4] = {0x0421, 0x043A, 0x0438, 0x043D};
        for (int i = 0; i < 4; ++i)
            put16(2 * i, MAGIC[i]);
        put32(72, 0xFFFFFFFFu);
    }

    void put16(std::size_t at, std::uint32_t v) {
        grow(at + 2);
        bytes[at] = static_cast<std::uint8_t>(v);
        bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void put32(std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    }
    std::uint32_t get32(std::size_t at) const {
        return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
               (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    }
    void align(std::size_t n) {
        while (bytes.size() % n != 0)
            bytes.push_back(0);
    }
    // A zero-terminated UTF-16 text at an even offset.
    std::uint32_t text(const std::u16string& t) {
        align(2);
        const auto at = static_cast<std::uint32_t>(bytes.size());
        for (char16_t c : t) {
            bytes.push_back(static_cast<std::uint8_t>(c));
            bytes.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
        return at;
    }
    // The string area: picture names, font descriptions, strings, with their counts.
    void tables(const std::vector<std::u16string>& pictures, const std::vector<std::u16string>& fonts,
                const std::vector<std::u16string>& strings) {
        align(2);
        put32(84, static_cast<std::uint32_t>(bytes.size()));
        put32(76, static_cast<std::uint32_t>(pictures.size()));
        put32(80, static_cast<std::uint32_t>(fonts.size()));
        put32(88, static_cast<std::uint32_t>(strings.size()));
        for (const auto* table : {&pictures, &fonts, &strings})
            for (const std::u16string& t : *table)
                text(t);
    }

    // Attribute records of one kind, each the u16 name offset and the rest of the record.
    struct Attrs {
        std::vector<std::vector<std::uint8_t>> kinds[6];
        Attrs& add(int kind, std::uint32_t name, std::vector<std::uint8_t> rest) {
            std::vector<std::uint8_t> r{static_cast<std::uint8_t>(name), static_cast<std::uint8_t>(name >> 8)};
            r.insert(r.end(), rest.begin(), rest.end());
            kinds[kind].push_back(r);
            return *this;
        }
        Attrs& integer(std::uint32_t name, std::int32_t v) {
            return add(0, name, {0, 0, le(v, 0), le(v, 1), le(v, 2), le(v, 3)});
        }
        Attrs& font(std::uint32_t name, std::int32_t index) {
            return add(1, name, {0, 0, le(index, 0), le(index, 1), le(index, 2), le(index, 3)});
        }
        Attrs& point(std::uint32_t name, std::int16_t x, std::int16_t y) {
            return add(2, name, {0, 0, le(x, 0), le(x, 1), le(y, 0), le(y, 1)});
        }
        Attrs& string(std::uint32_t name, std::uint16_t index) { return add(3, name, {le(index, 0), le(index, 1)}); }
        Attrs& picture(std::uint32_t name, std::vector<std::uint16_t> points, std::uint8_t index, std::uint8_t flag) {
            std::vector<std::uint8_t> rest;
            for (std::uint16_t p : points) {
                rest.push_back(le(p, 0));
                rest.push_back(le(p, 1));
            }
            rest.push_back(index);
            rest.push_back(flag);
            return add(4, name, rest);
        }
        Attrs& color(std::uint32_t name, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t reserved = 0) {
            return add(5, name, {0, 0, r, g, b, reserved});
        }
        static std::uint8_t le(std::int64_t v, int byte) { return static_cast<std::uint8_t>(v >> (8 * byte)); }
    };

    // A node record at the end (4-aligned); child offsets are patched later with set_child.
    std::uint32_t node(const Attrs& attrs, std::size_t children) {
        align(4);
        const auto at = static_cast<std::uint32_t>(bytes.size());
        std::size_t offset = 16 + 4 * children;
        grow(at + offset);
        for (int k = 0; k < 6; ++k) {
            put16(at + 2 * k, static_cast<std::uint32_t>(offset));
            for (const auto& r : attrs.kinds[k]) {
                bytes.insert(bytes.end(), r.begin(), r.end());
                offset += r.size();
            }
        }
        put16(at + 12, static_cast<std::uint32_t>(offset));
        put16(at + 14, static_cast<std::uint32_t>(children));
        return at;
    }
    void set_child(std::uint32_t node_at, std::size_t i, std::uint32_t child) { put32(node_at + 16 + 4 * i, child); }

    // A top-level entry (left, right, name) followed by its node record; returns the entry.
    std::uint32_t entry(std::uint32_t name, const Attrs& attrs, std::size_t children, std::int32_t left = -1,
                        std::int32_t right = -1) {
        align(4);
        const auto at = static_cast<std::uint32_t>(bytes.size());
        grow(at + 12);
        put32(at, static_cast<std::uint32_t>(left));
        put32(at + 4, static_cast<std::uint32_t>(right));
        put32(at + 8, name);
        node(attrs, children);
        return at;
    }
    void set_root(std::uint32_t entry_at) { put32(72, entry_at); }

    std::string str() const { return std::string(bytes.begin(), bytes.end()); }

    std::vector<std::uint8_t> bytes;

private:
    void grow(std::size_t n) {
        if (bytes.size() < n)
            bytes.resize(n, 0);
    }
};

// A valid skin laid out unlike the compiler's: junk in the free header words, the string area
// first, names after it, top-level entries as a chain leaning right, records written back to
// front, and one child record shared by two parents.
inline SkinBytes foreign_skin() {
    SkinBytes s;
    for (std::size_t at = 8; at < 72; ++at)
        s.bytes[at] = static_cast<std::uint8_t>(0xA0 + at % 16);
    s.tables({u"art"}, {u"12 1 0 0 Tahoma"}, {u"root", u"node", u"leaf", u"Hello"});
    const std::uint32_t id = s.text(u"id");
    const std::uint32_t type = s.text(u"type");
    const std::uint32_t cache = s.text(u"cache");
    const std::uint32_t size = s.text(u"design_size");
    const std::uint32_t font = s.text(u"font");
    const std::uint32_t pic = s.text(u"picture");
    const std::uint32_t color = s.text(u"color");
    const std::uint32_t text = s.text(u"text");
    const std::uint32_t alpha = s.text(u"Alpha");
    const std::uint32_t beta = s.text(u"Beta");
    const std::uint32_t gamma = s.text(u"Gamma");
    SkinBytes::Attrs leaf;
    leaf.string(id, 2).string(text, 3).string(type, 1).color(color, 1, 2, 3, 7);
    const std::uint32_t shared = s.node(leaf, 0);
    SkinBytes::Attrs g;
    g.integer(cache, -5).point(size, 10, -20).string(id, 0);
    const std::uint32_t gamma_at = s.entry(gamma, g, 2);
    SkinBytes::Attrs b;
    b.font(font, 0).picture(pic, {0, 0, 1, 1, 3, 3, 4, 4}, 0, 1);
    const std::uint32_t beta_at = s.entry(beta, b, 1, -1, static_cast<std::int32_t>(gamma_at));
    const std::uint32_t alpha_at = s.entry(alpha, SkinBytes::Attrs{}, 0, -1, static_cast<std::int32_t>(beta_at));
    const std::uint32_t second = s.node(SkinBytes::Attrs{}.string(id, 2), 0);
    s.set_child(gamma_at + 12, 0, shared);
    s.set_child(gamma_at + 12, 1, second);
    s.set_child(beta_at + 12, 0, shared);
    s.set_root(alpha_at);
    return s;
}
