/*
 * Checks the bounded reads that guard a game against saved values it could not have produced. Each
 * test writes a value into a MemoryStore, reads it through BoundedSavedInt or BoundedSavedFloat,
 * and compares the result, the notices sent and what the store holds afterwards. Two outcomes are
 * kept apart: a value of the right type but out of range is replaced in the store, while a value
 * of another type stays and only the fallback is returned.
 */
#include "engine/store/SavedValue.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/store/MemoryStore.h"

namespace engine {
namespace {

struct SavedValueTest : ::testing::Test {
    MemoryStore store;
    std::vector<std::string> lines;
    SavedValueTest() {
        // Notices are collected here, so a test can count the lines as well as compare their text.
        store.SetNotices([this](const std::string& line) { lines.push_back(line); });
    }
};

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(SavedValueTest, IntsOutsideTheRangeAreClampedOnceWithOneLine) {
    // The lowest int is written as -2147483647 - 1 because 2147483648 on its own does not fit an
    // int before the minus sign is applied.
    const struct {
        int saved;
        int used;
        const char* line;  // empty: nothing logged
    } cases[] = {
        {5, 5, ""},
        {0, 0, ""},
        {10, 10, ""},
        {11, 10, "save: \"Level\" holds 11, outside what the game reaches; using 10"},
        {2147483647, 10, "save: \"Level\" holds 2147483647, outside what the game reaches; using 10"},
        {-2147483647 - 1, 0, "save: \"Level\" holds -2147483648, outside what the game reaches; using 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        lines.clear();
        store.SetInt("Level", c.saved);
        // The fallback is 1 and the range 0 to 10, so a clamped result cannot be mistaken for the
        // fallback. A saved 11 gives 10 and is rewritten as 10, which is why the second read finds
        // nothing to report.
        EXPECT_EQ(BoundedSavedInt(store, "Level", 1, 0, 10), c.used);
        ASSERT_EQ(lines.size(), *c.line ? 1u : 0u);
        if (*c.line) {
            EXPECT_EQ(lines[0], c.line);
        }
        EXPECT_EQ(store.GetInt("Level"), c.used) << "the store holds the value used";
        EXPECT_EQ(BoundedSavedInt(store, "Level", 1, 0, 10), c.used);
        EXPECT_EQ(lines.size(), *c.line ? 1u : 0u) << "a second read says nothing";
    }
    store.DeleteKey("Level");
    EXPECT_EQ(BoundedSavedInt(store, "Level", 1, 0, 10), 1) << "absent: the fallback";
    store.SetString("Level", "x");
    EXPECT_EQ(BoundedSavedInt(store, "Level", 1, 0, 10), 1) << "another type: the fallback";
    EXPECT_EQ(store.GetString("Level"), "x");
}

TEST_F(SavedValueTest, FloatsOutsideTheRangeNaNAndInfinitiesAreReplaced) {
    const struct {
        float saved;
        float used;
        bool logged;
    } cases[] = {
        {0.5f, 0.5f, false}, {1.0f, 1.0f, false}, {1.5f, 1.0f, true}, {-0.25f, 0.0f, true},
        {kInf, 1.0f, true},  {-kInf, 0.0f, true}, {kNaN, 0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        lines.clear();
        store.SetFloat("speedUpgrade", c.saved);
        EXPECT_EQ(BoundedSavedFloat(store, "speedUpgrade", 0.0f, 0.0f, 1.0f), c.used);
        EXPECT_EQ(lines.size(), c.logged ? 1u : 0u);
        EXPECT_EQ(store.GetFloat("speedUpgrade"), c.used);
    }
    store.SetFloat("speedUpgrade", kNaN);
    lines.clear();
    BoundedSavedFloat(store, "speedUpgrade", 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "save: \"speedUpgrade\" holds nan, outside what the game reaches; using 0");
}

TEST_F(SavedValueTest, AValueOfAnotherTypeIsNamedOnceAndKept) {
    const struct {
        const char* name;
        bool readAsInt;
        void (*write)(MemoryStore&);
        const char* line;
    } cases[] = {
        {"text for an int", true, [](MemoryStore& s) { s.SetString("Score", "90"); },
         "save: \"Score\" holds a text where the game keeps an int; using 7"},
        {"float for an int", true, [](MemoryStore& s) { s.SetFloat("Score", 90.0f); },
         "save: \"Score\" holds a float where the game keeps an int; using 7"},
        {"int for a float", false, [](MemoryStore& s) { s.SetInt("Score", 3); },
         "save: \"Score\" holds an int where the game keeps a float; using 0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, since all of them use the same key and a notice already given
        // in one must not silence the next.
        MemoryStore fresh;
        std::vector<std::string> seen;
        fresh.SetNotices([&](const std::string& line) { seen.push_back(line); });
        c.write(fresh);
        const ProgressStore::Type before = fresh.TypeOf("Score");
        // The wrong value is left in place, so each read meets it again. The single notice cannot
        // come from the value having been corrected, as it does for numbers out of range.
        for (int read = 0; read < 3; ++read) {
            if (c.readAsInt) EXPECT_EQ(BoundedSavedInt(fresh, "Score", 7, 0, 100), 7);
            else EXPECT_EQ(BoundedSavedFloat(fresh, "Score", 0.5f, 0.0f, 1.0f), 0.5f);
        }
        ASSERT_EQ(seen.size(), 1u) << "once, however often it is read";
        EXPECT_EQ(seen[0], c.line);
        EXPECT_EQ(fresh.TypeOf("Score"), before) << "the value stays for the game to overwrite";
    }
    // Reads from the fixture's own store, where this key was never written: the fallback is
    // returned without a notice.
    EXPECT_EQ(BoundedSavedInt(store, "absent", 7, 0, 100), 7);
    EXPECT_TRUE(lines.empty()) << "an absent key is no fault";
}

}  // namespace
}  // namespace engine
