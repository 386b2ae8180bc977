#include "launcher/name_order.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "foundation/conversions.h"

namespace {

// A name's first eight code units lowered, packed into two numbers that compare as the units do:
// most names differ in them, and only names alike that far are compared whole. Small, as the
// sort moves the keys over and over.
struct SortKey {
    std::uint64_t head[2];
    std::uint32_t index;
    std::uint32_t at;  // where the lowered name starts in the text of all of them
};

// Four code units from the index on, the first in the highest bits.
std::uint64_t pack4(std::u16string_view name, std::size_t from) {
    std::uint64_t packed = 0;
    // Missing units count as 0, below every character: a name sorts before its longer kin.
    for (std::size_t k = from; k < from + 4; ++k)
        packed = (packed << 16) | (k < name.size() ? name[k] : 0);
    return packed;
}

constexpr int HEAD_BYTES = 16;
constexpr std::size_t HEAD_UNITS = 8;

// Byte b of the head, counted from the least significant.
unsigned head_byte(const SortKey& key, int b) {
    return static_cast<unsigned>(key.head[b < 8 ? 1 : 0] >> (8 * (b % 8))) & 0xFFu;
}

// Sorts by the heads, a byte at a time from the least significant, each pass stable. A byte that
// is the same in every key (the high bytes of Latin text) costs no pass: one counting pass
// finds them all.
void sort_by_head(std::vector<SortKey>& keys) {
    std::vector<std::array<std::size_t, 256>> counts(HEAD_BYTES, std::array<std::size_t, 256>{});
    for (const SortKey& key : keys)
        for (int b = 0; b < HEAD_BYTES; ++b)
            ++counts[b][head_byte(key, b)];
    std::vector<SortKey> sorted(keys.size());
    for (int b = 0; b < HEAD_BYTES; ++b) {
        std::array<std::size_t, 256>& starts = counts[b];
        if (std::find(starts.begin(), starts.end(), keys.size()) != starts.end())
            continue;
        std::size_t at = 0;
        for (std::size_t& start : starts)
            at += std::exchange(start, at);
        for (const SortKey& key : keys)
            sorted[starts[head_byte(key, b)]++] = key;
        keys.swap(sorted);
    }
}

bool same_head(const SortKey& a, const SortKey& b) { return a.head[0] == b.head[0] && a.head[1] == b.head[1]; }

// Names alike in their first eight units go on by the rest of their lowered forms, which stand in
// all at the keys' places.
void sort_alike_heads(std::vector<SortKey>& keys, const std::u16string& all,
                      const std::vector<const std::u16string*>& names) {
    const auto lowered = [&](const SortKey& key) {
        return std::u16string_view(all.data() + key.at, names[key.index]->size());
    };
    // Names of the full head length are alike in it, so the rest decides; a shorter name's head
    // was filled up with zeros, which a name may hold too, so it is compared whole.
    const auto by_name = [&lowered](const SortKey& a, const SortKey& b) {
        const std::u16string_view x = lowered(a), y = lowered(b);
        const std::size_t from = std::min({x.size(), y.size(), HEAD_UNITS}) == HEAD_UNITS ? HEAD_UNITS : 0;
        return x.substr(from) < y.substr(from);
    };
    for (auto run = keys.begin(); run != keys.end();) {
        const auto end = std::find_if(run + 1, keys.end(), [&](const SortKey& key) { return !same_head(key, *run); });
        // A run of one name, as many contacts share, is in order already.
        if (end - run > 1 && !std::is_sorted(run, end, by_name))
            std::stable_sort(run, end, by_name);
        run = end;
    }
}

}  // namespace

std::vector<std::uint32_t> order_by_name(const std::vector<const std::u16string*>& names) {
    // Every name is lowered once: all of them in one text, each followed by a zero so that no
    // character pairs with the next name's.
    std::size_t units = 0;
    for (const std::u16string* name : names)
        units += name->size() + 1;
    std::u16string all;
    all.reserve(units);
    for (const std::u16string* name : names)
        (all += *name) += u'\0';
    all = to_lower(std::move(all));
    std::vector<SortKey> keys;
    keys.reserve(names.size());
    std::uint32_t at = 0;
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        const std::u16string_view name(all.data() + at, names[i]->size());
        keys.push_back({{pack4(name, 0), pack4(name, 4)}, i, at});
        at += static_cast<std::uint32_t>(name.size() + 1);
    }
    sort_by_head(keys);
    sort_alike_heads(keys, all, names);
    std::vector<std::uint32_t> order;
    order.reserve(keys.size());
    for (const SortKey& key : keys)
        order.push_back(key.index);
    return order;
}
