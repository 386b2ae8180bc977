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
    // With a zero unit, which a name shorter than eight units is also filled up with.
    const std::u16string letters = u"aAbB \u00e9\u00c9\u00ff\u0100\u0416\u0436\u3042" + std::u16string(1, u'\0');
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

TEST(NameOrder, PutInOrderMovesEachItemWhereTheOrderSays) {
    // Fixed points, one long cycle, several short ones, and every permutation of a few random.
    std::vector<std::vector<std::uint32_t>> orders = {{}, {0}, {0, 1, 2}, {1, 2, 3, 4, 0}, {1, 0, 3, 2, 4}, {4, 3, 2, 1, 0}};
    std::mt19937 random(3);
    for (int i = 0; i < 20; ++i) {
        std::vector<std::uint32_t> order(1 + random() % 40);
        std::iota(order.begin(), order.end(), 0u);
        std::shuffle(order.begin(), order.end(), random);
        orders.push_back(order);
    }
    for (const std::vector<std::uint32_t>& order : orders) {
        std::vector<std::u16string> items;
        for (std::size_t k = 0; k < order.size(); ++k)
            items.push_back(u"a name long enough to be held on the heap " + std::u16string(k, u'x'));
        std::vector<std::u16string> expected;
        for (const std::uint32_t from : order)
            expected.push_back(items[from]);
        put_in_order(items, order);
        EXPECT_EQ(items, expected);
    }
}

}  // namespace
