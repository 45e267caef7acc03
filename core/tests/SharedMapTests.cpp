/*
 * Runs the same changes on a SharedMap and on a std::map and expects both to agree on contents,
 * order, lookups and iteration. Copies taken along the way must not see later changes. The
 * remaining tests cover listing what was set since a copy, and a list that keeps its order of
 * appending.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/foundation/SharedMap.h"

using namespace TolvaCore;

namespace {

using Map = SharedMap<int, std::string>;

std::vector<std::pair<int, std::string>> forwards(const Map& map) { return {map.begin(), map.end()}; }

// Steps down from end() to exercise the decrement, then reverses the result so it can be compared
// with the same expected entries as the forward walk.
std::vector<std::pair<int, std::string>> backwards(const Map& map) {
    std::vector<std::pair<int, std::string>> entries;
    for (auto it = map.end(); it != map.begin();) entries.push_back(*--it);
    return {entries.rbegin(), entries.rend()};
}

} // namespace

TEST(SharedMap, FollowsAStdMapAndItsCopiesKeepTheirEntries) {
    // Keys from a narrow range, so that sets replace and erases find entries often; every copy
    // kept must still hold what it held when it was made.
    constexpr int keys = 300, changes = 6000, copyEvery = 250;
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    Map map;
    std::map<int, std::string> model;
    std::vector<std::pair<Map, std::map<int, std::string>>> copies;
    for (int i = 0; i < changes; ++i) {
        const int key = int(random() % keys);
        if (random() % 3 == 0) {
            // erase must report whether the key was there, which the model tells by a count of 1
            // or 0.
            EXPECT_EQ(map.erase(key), model.erase(key) == 1);
        } else {
            map.set(key, std::to_string(i));
            model[key] = std::to_string(i);
        }
        ASSERT_EQ(map.size(), model.size());
        // Taken at steps 0, 250 and so on up to 5750, which makes 24 pairs of a copy and its
        // model.
        if (i % copyEvery == 0) copies.emplace_back(map, model);
    }
    const std::vector<std::pair<int, std::string>> expected(model.begin(), model.end());
    EXPECT_EQ(forwards(map), expected);
    EXPECT_EQ(backwards(map), expected);
    EXPECT_EQ(map.toMap(), model);
    // The keys -1 and 300 lie just outside the range used, so they test lookups below and above
    // the stored keys.
    for (int key = -1; key <= keys; ++key) {
        const auto held = model.find(key);
        ASSERT_EQ(map.contains(key), held != model.end()) << key;
        if (held == model.end()) {
            EXPECT_EQ(map.find(key), map.end());
            EXPECT_THROW(map.at(key), std::out_of_range);
            continue;
        }
        EXPECT_EQ(map.at(key), held->second);
        EXPECT_EQ(std::next(map.find(key)) == map.end(), std::next(held) == model.end());
        if (std::next(held) != model.end()) {
            EXPECT_EQ(std::next(map.find(key))->first, std::next(held)->first);
        }
    }
    for (const auto& [copy, snapshot] : copies) EXPECT_EQ(copy.toMap(), snapshot);
}

TEST(SharedMap, ItsChangesSinceACopyAreTheKeysSetSince) {
    Map earlier;
    for (int key = 0; key < 1000; ++key) earlier.set(key, "old");
    Map later = earlier;
    later.set(-5, "new");
    later.set(500, "again");
    later.set(999, "old");
    later.erase(3);
    std::map<int, std::string> changes;
    later.forEachChange(earlier, [&](const auto& entry) { changes.insert(entry); });
    // Setting a key counts as a change even when the value stays the same, as for 999. The erased
    // key 3 is not reported, so a caller can't learn of removals this way.
    EXPECT_EQ(changes, (std::map<int, std::string>{{-5, "new"}, {500, "again"}, {999, "old"}}));
    changes.clear();
    earlier.forEachChange(earlier, [&](const auto& entry) { changes.insert(entry); });
    EXPECT_TRUE(changes.empty());
}

TEST(SharedList, KeepsTheOrderOfAppendingWhateverIsRemoved) {
    SharedList<int> list;
    for (int item : {4, 8, 15, 16, 23, 42, 8}) list.append(item);
    const SharedList<int> before = list;
    // Removes both 8s at once; erasing the absent 99 changes nothing, and the 8 appended
    // afterwards goes to the end, not to an old place.
    list.erase(8);
    list.erase(99);
    list.append(8);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{4, 15, 16, 23, 42, 8}));
    EXPECT_EQ(std::vector<int>(list.rbegin(), list.rend()), (std::vector<int>{8, 42, 23, 16, 15, 4}));
    EXPECT_EQ(std::vector<int>(before.begin(), before.end()), (std::vector<int>{4, 8, 15, 16, 23, 42, 8}));
    EXPECT_TRUE(list.contains(16));
    EXPECT_FALSE(list.contains(99));
    EXPECT_EQ(list.size(), 6u);
}
