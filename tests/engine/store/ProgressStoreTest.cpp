// What every ProgressStore promises, checked on each implementation alike.

#include "engine/store/BrowserStore.h"
#include "engine/store/MemoryStore.h"
#include "engine/store/SqliteStore.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include "support/FakeTextStorage.h"
#include "support/TempDir.h"
#include <memory>
#include <ostream>
#include <string>
#include <system_error>

namespace engine {
namespace {

namespace fs = std::filesystem;

using testing_support::TempDir;

// One implementation under test: the name labels its test runs and the factory makes a new store.
// The directory is for stores that keep a file; the others ignore it.
struct StoreKind {
    const char* name;
    std::function<std::unique_ptr<ProgressStore>(const fs::path& dir)> make;
};

// GoogleTest prints a parameter through this operator when it lists or reports a test. Without it,
// a failure would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const StoreKind& kind) {
    return out << kind.name;
}

// Runs every TEST_P below once for each store kind. GoogleTest builds a new fixture for each run,
// so each test starts with its own directory and store.
class ProgressStoreContract : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        // With an empty path, the database name would resolve against the working directory and
        // outlive the test. A fatal failure in SetUp also keeps the test body from running.
        ASSERT_FALSE(fs::path(dir_.Path()).empty());
        store_ = GetParam().make(fs::path(dir_.Path()));
        ASSERT_NE(store_, nullptr);
    }

    // Declared before the store so that it is destroyed after it: the store is gone before the
    // directory object its file was opened under.
    TempDir dir_;
    std::unique_ptr<ProgressStore> store_;
};

TEST_P(ProgressStoreContract, ReadsAnswerTheStoredTypeAndTheDefaultForAnyOther) {
    using Type = ProgressStore::Type;
    store_->SetInt("coins", 42);
    store_->SetFloat("speed", 1.5f);
    store_->SetString("name", "Forge");

    // The defaults differ from each type's zero, so that answering zero instead of the default shows.
    const struct {
        const char* key;
        Type type;
        // What the getters answer when given the defaults -7, -1 and "none". No getter converts:
        // the key speed holds 1.5, yet GetInt gives -7 and not 1.
        int asInt;
        float asFloat;
        const char* asString;
    } expectations[] = {
        {"coins", Type::Int, 42, -1.0f, "none"},
        {"speed", Type::Float, -7, 1.5f, "none"},
        {"name", Type::String, -7, -1.0f, "Forge"},
        {"missing", Type::None, -7, -1.0f, "none"},
    };
    // Committing and flushing must leave what reads answer untouched.
    for (const char* stage : {"written", "committed", "flushed"}) {
        // The stages build on one another: the first reads straight after the sets, the second
        // after a commit, the third after a flush on top of that.
        if (std::string(stage) == "committed") {
            store_->Commit();
        } else if (std::string(stage) == "flushed") {
            store_->Flush();
        }
        for (const auto& expected : expectations) {
            SCOPED_TRACE(std::string(expected.key) + " once " + stage);
            EXPECT_EQ(store_->HasKey(expected.key), expected.type != Type::None);
            EXPECT_EQ(store_->TypeOf(expected.key), expected.type);
            EXPECT_EQ(store_->GetInt(expected.key, -7), expected.asInt);
            EXPECT_EQ(store_->GetFloat(expected.key, -1.0f), expected.asFloat);
            EXPECT_EQ(store_->GetString(expected.key, "none"), expected.asString);
        }
    }
    // Left out, the defaults are 0, 0 and the empty text.
    EXPECT_EQ(store_->GetInt("missing"), 0);
    EXPECT_EQ(store_->GetFloat("missing"), 0.0f);
    EXPECT_EQ(store_->GetString("missing"), "");
}

TEST_P(ProgressStoreContract, WritingAnotherTypeReplacesTheValue) {
    store_->SetInt("slot", 3);
    // Committing first means the text replaces a value that was already saved. The float further
    // down instead replaces a text that was never committed.
    store_->Commit();
    store_->SetString("slot", "three");
    EXPECT_EQ(store_->TypeOf("slot"), ProgressStore::Type::String);
    EXPECT_EQ(store_->GetInt("slot", -1), -1);
    EXPECT_EQ(store_->GetString("slot"), "three");

    store_->SetFloat("slot", 3.0f);
    store_->Commit();
    EXPECT_EQ(store_->TypeOf("slot"), ProgressStore::Type::Float);
    EXPECT_EQ(store_->GetString("slot", "none"), "none");
    EXPECT_EQ(store_->GetFloat("slot"), 3.0f);
}

TEST_P(ProgressStoreContract, DeleteRemovesOnlyThatKey) {
    store_->SetInt("a", 1);
    store_->SetString("b", "kept");
    store_->Commit();

    store_->DeleteKey("a");
    // Deleting a key that does not exist is allowed and must not bring it into being.
    store_->DeleteKey("never-written");
    for (const char* stage : {"deleted", "committed"}) {
        SCOPED_TRACE(stage);
        EXPECT_FALSE(store_->HasKey("a"));
        EXPECT_EQ(store_->TypeOf("a"), ProgressStore::Type::None);
        EXPECT_EQ(store_->GetInt("a", -1), -1);
        EXPECT_FALSE(store_->HasKey("never-written"));
        EXPECT_EQ(store_->GetString("b"), "kept");
        // The first pass checks the delete while it is still uncommitted, and this commit sets up
        // the second pass. A deleted key must not come back when the change is saved.
        store_->Commit();
    }

    store_->SetInt("a", 2);
    EXPECT_EQ(store_->GetInt("a"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, ProgressStoreContract,
    testing::Values(StoreKind{"Memory", [](const fs::path&) { return std::make_unique<MemoryStore>(); }},
                    StoreKind{"Sqlite",
                              [](const fs::path& dir) -> std::unique_ptr<ProgressStore> {
                                  // ASSERT macros cannot be used in a function that returns a
                                  // value, so the message is checked with EXPECT and a null store
                                  // is caught by SetUp.
                                  std::string message;
                                  auto store = SqliteStore::Open((dir / "progress.db").string(), &message);
                                  EXPECT_EQ(message, "");
                                  return store;
                              }},
                    StoreKind{"Browser",
                              [](const fs::path&) -> std::unique_ptr<ProgressStore> {
                                  std::string message;
                                  // A new page for each store, so no test finds keys left by
                                  // another.
                                  auto store = testing_support::OpenOnPage(
                                      std::make_shared<testing_support::Page>(), &message);
                                  EXPECT_EQ(message, "");
                                  return store;
                              }}),
    [](const testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine
