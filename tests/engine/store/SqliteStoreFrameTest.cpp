// The store's numbering of committed frames, and the digest a crash test compares files by.

#include "engine/store/SqliteStore.h"
#include "engine/store/StoreDigest.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "engine/store/MemoryStore.h"
#include "support/TempDir.h"

namespace engine {
namespace {

using testing_support::TempDir;

// Checks that a SqliteStore numbers the commits that changed something, keeps that number in a row
// of the save file, and that StoreDigest depends on contents alone. The frame tests write through
// a store, then look at the file by reopening it or through FrameInFile, which gives the frame
// number ReadFile finds and, on request, the entries. Inner scopes matter throughout: the end of
// one destroys the store, which commits what is pending and closes the file before the next reader
// comes.
std::int64_t FrameInFile(const std::string& path, std::vector<std::pair<std::string, store_detail::Value>>* keys) {
    std::vector<std::pair<std::string, store_detail::Value>> entries;
    std::string why;
    // Starts at -1 so that a read which leaves it alone cannot pass for 0, the answer for a file
    // without frames.
    std::int64_t frame = -1;
    EXPECT_TRUE(SqliteStore::ReadFile(path, entries, &why, &frame)) << why;
    if (keys) *keys = entries;
    return frame;
}

TEST(SqliteStoreFrameTest, NumbersEveryCommitThatWroteAcrossRuns) {
    TempDir dir;
    const std::string path = dir.File("progress.db");
    // Declared outside the block because the watch holds references to both lists for as long as
    // the store lives.
    std::vector<std::int64_t> begun;
    std::vector<std::int64_t> done;
    {
        std::string message;
        auto store = SqliteStore::Open(path, &message);
        ASSERT_NE(store, nullptr) << message;
        EXPECT_EQ(store->LastCommittedFrame(), 0);
        store->SetCommitWatch([&](std::int64_t frame, bool finished) {
            (finished ? done : begun).push_back(frame);
            // Announced before the write, with the values it is about to write.
            if (!finished) {
                // Frame 1 carries 10 coins and frame 2 carries 20, so the number alone tells which
                // value a read must already give.
                EXPECT_EQ(store->GetInt("coins"), static_cast<int>(frame) * 10);
            }
        });
        store->SetInt("coins", 10);
        store->Commit();
        store->Commit();  // nothing changed: no frame
        store->SetInt("coins", 20);
        store->Commit();
        EXPECT_EQ(store->LastCommittedFrame(), 2);
        // A file in use is read through its log: the number is there before any checkpoint.
        EXPECT_EQ(FrameInFile(path, nullptr), 2);
    }
    // Compared after the store is gone: closing with nothing pending must not announce a third
    // frame.
    EXPECT_EQ(begun, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(done, (std::vector<std::int64_t>{1, 2}));

    std::vector<std::pair<std::string, store_detail::Value>> keys;
    EXPECT_EQ(FrameInFile(path, &keys), 2);
    ASSERT_EQ(keys.size(), 1u) << "the frame row is not a key of the game's";
    EXPECT_EQ(keys[0].first, "coins");

    std::string message;
    auto store = SqliteStore::Open(path, &message);
    ASSERT_NE(store, nullptr) << message;
    EXPECT_EQ(message, "");
    // The count goes on from the file instead of starting over, which is why the deletion below
    // becomes frame 3.
    EXPECT_EQ(store->LastCommittedFrame(), 2);
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"coins"}));
    EXPECT_FALSE(store->HasKey(SqliteStore::kCommittedFrameKey));
    store->DeleteKey("coins");
    store->Commit();
    EXPECT_EQ(store->LastCommittedFrame(), 3) << "a deletion is a change like any other";
}

TEST(SqliteStoreFrameTest, RefusesWritesToTheFrameRowWithOneLine) {
    TempDir dir;
    const std::string path = dir.File("progress.db");
    std::string message;
    auto store = SqliteStore::Open(path, &message);
    ASSERT_NE(store, nullptr) << message;
    std::vector<std::string> lines;
    store->SetLog([&](const std::string& line) { lines.push_back(line); });
    const std::string key(SqliteStore::kCommittedFrameKey);
    store->SetInt(key, 99);
    store->SetFloat(key, 1.5f);
    store->SetString(key, "x");
    store->DeleteKey(key);
    // All four calls above were refused, so this commit finds nothing pending and takes no number.
    store->Commit();
    EXPECT_EQ(store->LastCommittedFrame(), 0) << "nothing was written";
    EXPECT_FALSE(store->HasKey(key));
    // Four refusals, one line: the complaint is not repeated for each call.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("another key"), std::string::npos) << lines[0];
    store->Close();
    EXPECT_EQ(FrameInFile(path, nullptr), 0);
}

TEST(SqliteStoreFrameTest, FrameRowOfAnotherTypeCountsAsNoFrame) {
    TempDir dir;
    const std::string path = dir.File("progress.db");
    {
        std::string message;
        auto store = SqliteStore::Open(path, &message);
        ASSERT_NE(store, nullptr) << message;
        // Left to the destructor to commit, which makes this frame 1 and creates the row altered
        // below.
        store->SetInt("coins", 1);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql = "UPDATE progress SET value = 'seven' WHERE key = '" +
                            std::string(SqliteStore::kCommittedFrameKey) + "'";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // An UPDATE that matches no row also returns SQLITE_OK; only the count proves that the frame
    // row was there and changed.
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);

    std::string message;
    auto store = SqliteStore::Open(path, &message);
    ASSERT_NE(store, nullptr) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(store->LastCommittedFrame(), 0);
    EXPECT_EQ(store->GetInt("coins"), 1);
    store->SetInt("coins", 2);
    store->Commit();
    // Counting restarts from 0, so this commit is frame 1 again and the coins are unharmed.
    EXPECT_EQ(store->LastCommittedFrame(), 1);
}

TEST(StoreDigestTest, SameContentsSameDigestWhereverRead) {
    TempDir dir;
    const std::string path = dir.File("progress.db");
    MemoryStore memory;
    {
        std::string message;
        auto file = SqliteStore::Open(path, &message);
        ASSERT_NE(file, nullptr) << message;
        for (ProgressStore* store : {static_cast<ProgressStore*>(&memory), static_cast<ProgressStore*>(file.get())}) {
            store->SetInt("Score", 90);
            store->SetFloat("rate", -0.0f);
            store->SetFloat("bad", std::numeric_limits<float>::quiet_NaN());
            store->SetString("name", "Forge");
        }
        // Nothing is committed yet, so the digest of the file's store covers pending values too.
        EXPECT_EQ(StoreDigest(*file), StoreDigest(memory));
    }
    std::vector<std::pair<std::string, store_detail::Value>> entries;
    std::string why;
    ASSERT_TRUE(SqliteStore::ReadFile(path, entries, &why)) << why;
    std::reverse(entries.begin(), entries.end());
    EXPECT_EQ(StoreDigest(entries), StoreDigest(memory)) << "order of reading does not matter";

    // Each kind of difference changes it.
    const std::uint64_t base = StoreDigest(memory);
    // Rebuilds the contents of `memory`, applies one change and answers whether the digest moved.
    const auto changed = [&](auto change) {
        MemoryStore copy;
        copy.SetInt("Score", 90);
        copy.SetFloat("rate", -0.0f);
        copy.SetFloat("bad", std::numeric_limits<float>::quiet_NaN());
        copy.SetString("name", "Forge");
        change(copy);
        return StoreDigest(copy) != base;
    };
    EXPECT_TRUE(changed([](MemoryStore& s) { s.SetInt("Score", 91); }));
    // 0 and -0 compare equal as floats, so the digest has to tell them apart by more than ==.
    EXPECT_TRUE(changed([](MemoryStore& s) { s.SetFloat("rate", 0.0f); }));
    EXPECT_TRUE(changed([](MemoryStore& s) { s.SetString("name", "Forgf"); }));
    // The same number under another type: 90 as an int and 90.0 as a float must differ.
    EXPECT_TRUE(changed([](MemoryStore& s) { s.SetFloat("Score", 90.0f); }));
    EXPECT_TRUE(changed([](MemoryStore& s) { s.DeleteKey("name"); }));
    // A key holding 0 is not the same as an absent key, though GetInt may answer alike.
    EXPECT_TRUE(changed([](MemoryStore& s) { s.SetInt("extra", 0); }));
    // The exception: negating a NaN leaves it a NaN, and the digest counts them as one value.
    EXPECT_FALSE(changed([](MemoryStore& s) { s.SetFloat("bad", -std::numeric_limits<float>::quiet_NaN()); }));
}

}  // namespace
}  // namespace engine
