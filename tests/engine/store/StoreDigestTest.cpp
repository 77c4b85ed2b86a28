/*
 * Checks that the digest of a store depends on what it holds now and not on how it came to hold
 * it. Fill gives two stores equal contents; the parameterised test then applies one Edit to the
 * second and wants the digests to differ. Each Edit starts from freshly filled stores, so the
 * cases do not affect one another.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/store/MemoryStore.h"
#include "engine/store/StoreDigest.h"

using namespace engine;

namespace {

void Fill(ProgressStore& s) {
    s.SetInt("Score", 90);
    s.SetFloat("Volume", 0.5f);
    s.SetString("Name", "ab");
}

struct Edit {
    const char* name;
    std::function<void(ProgressStore&)> apply;
};

void PrintTo(const Edit& e, std::ostream* os) { *os << e.name; }

class StoreDigestChange : public ::testing::TestWithParam<Edit> {};

}  // namespace

TEST(StoreDigest, DependsOnContentsNotOnTheOrderOfWrites) {
    MemoryStore a;
    MemoryStore b;
    Fill(a);
    b.SetString("Name", "ab");
    // This value is overwritten and Gone is deleted below, so a digest that kept a trace of past
    // writes would differ.
    b.SetInt("Score", 3);
    b.SetFloat("Volume", 0.5f);
    b.SetInt("Score", 90);
    b.SetInt("Gone", 1);
    b.DeleteKey("Gone");
    EXPECT_EQ(StoreDigest(a), StoreDigest(b));
    EXPECT_NE(StoreDigest(a), StoreDigest(MemoryStore()));
}

TEST_P(StoreDigestChange, AnyChangeOfKeyTypeOrValueShows) {
    MemoryStore before;
    MemoryStore after;
    Fill(before);
    Fill(after);
    GetParam().apply(after);
    EXPECT_NE(StoreDigest(before), StoreDigest(after));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreDigestChange,
    ::testing::Values(Edit{"IntValue", [](ProgressStore& s) { s.SetInt("Score", 91); }},
                      Edit{"SameNumberAnotherType", [](ProgressStore& s) { s.SetFloat("Score", 90.0f); }},
                      Edit{"FloatSign", [](ProgressStore& s) { s.SetFloat("Volume", -0.5f); }},
                      Edit{"TextMovedBetweenKeyAndValue",
                           [](ProgressStore& s) {
                               // Key and value joined read "Nameab" both before and after, so
                               // hashing the two strings without marking where one ends would miss
                               // this edit.
                               s.DeleteKey("Name");
                               s.SetString("Namea", "b");
                           }},
                      Edit{"KeyAdded", [](ProgressStore& s) { s.SetInt("Level", 0); }},
                      Edit{"KeyDeleted", [](ProgressStore& s) { s.DeleteKey("Volume"); }}),
    [](const ::testing::TestParamInfo<Edit>& info) { return std::string(info.param.name); });
