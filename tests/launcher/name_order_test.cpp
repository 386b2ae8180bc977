// The contact list's order on many names made of few letters, so that they share long starts and
// differ in high and low bytes alike: it must be the order of their lower-case forms, names
// alike in lower case in the order they came.
#include <algorithm>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/conversions.h"
#include "launcher/name_order.h"

namespace {

TEST(NameOrder, IsTheStableOrderOfTheLowerCaseNames) {
    const std::u16string letters = u"aAbB \u00e9\u00c9\u00ff\u0100\u0416\u0436\u3042";
    // Starts of none, a few and more than eight characters, which the order looks at first.
    const std::u16string starts[] = {u"", u"aB", u"Annabell", u"ANNABELLA", u"\u0416\u0436\u0416\u0436\u0416\u0436\u0416\u0436"};
    std::mt19937 random(7);
    std::vector<std::u16string> names;
    for (int i = 0; i < 3000; ++i) {
        std::u16string name = starts[random() % std::size(starts)];
        for (std::size_t length = random() % 6; length > 0; --length)
            name += letters[random() % letters.size()];
        names.push_back(name);
    }
    std::vector<const std::u16string*> pointers;
    for (const std::u16string& name : names)
        pointers.push_back(&name);

    std::vector<std::uint32_t> expected(names.size());
    std::iota(expected.begin(), expected.end(), 0u);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return to_lower(names[a]) < to_lower(names[b]); });
    EXPECT_EQ(order_by_name(pointers), expected);
    EXPECT_TRUE(order_by_name({}).empty());
}

}  // namespace
