// Durability of SqliteStore: what reaches the file, what survives a killed process, and what becomes of
// a file it cannot read.

#include "engine/store/SqliteStore.h"

#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <variant>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using testing_support::TempDir;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::uintmax_t SizeOf(const fs::path& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// Runs SQL on a file with a plain connection, as another program would.
void Exec(const fs::path& path, const std::string& sql, bool leaveWal = false) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    if (leaveWal) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

using Value = std::variant<int, float, std::string>;

void Write(ProgressStore& store, const std::string& key, const Value& value) {
    if (const int* number = std::get_if<int>(&value)) {
        store.SetInt(key, *number);
    } else if (const float* real = std::get_if<float>(&value)) {
        store.SetFloat(key, *real);
    } else {
        store.SetString(key, std::get<std::string>(value));
    }
}

// Floats compare by bits: -0 must not come back as 0, nor a rounded neighbour as the value.
void ExpectHolds(const ProgressStore& store, const std::string& key, const Value& value) {
    if (const int* number = std::get_if<int>(&value)) {
        ASSERT_EQ(store.TypeOf(key), ProgressStore::Type::Int);
        EXPECT_EQ(store.GetInt(key), *number);
    } else if (const float* real = std::get_if<float>(&value)) {
        ASSERT_EQ(store.TypeOf(key), ProgressStore::Type::Float);
        const float read = store.GetFloat(key);
        if (std::isnan(*real)) {
            EXPECT_TRUE(std::isnan(read)) << read;
        } else {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(*real))
                << read << " instead of " << *real;
        }
    } else {
        ASSERT_EQ(store.TypeOf(key), ProgressStore::Type::String);
        EXPECT_EQ(store.GetString(key), std::get<std::string>(value));
    }
}

class SqliteStoreTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fs::path(dir_.Path()).empty()); }

    // Opens the store at `path_`, expecting a file it can read.
    std::unique_ptr<SqliteStore> OpenStore(const SqliteStoreOptions& options = {}) {
        std::string message;
        auto store = SqliteStore::Open(path_.string(), &message, options);
        EXPECT_NE(store, nullptr) << message;
        EXPECT_EQ(message, "");
        return store;
    }

    TempDir dir_;
    // Nested, so that the first Open has directories to create.
    fs::path path_ = fs::path(dir_.Path()) / "saves" / "slot1" / "progress.db";
};

TEST_F(SqliteStoreTest, ValuesSurviveReopeningExactly) {
    const std::vector<std::pair<std::string, Value>> cases = {
        {"int.zero", 0},
        {"int.min", std::numeric_limits<int>::min()},
        {"int.max", std::numeric_limits<int>::max()},
        {"float.tenth", 0.1f},
        {"float.negative-zero", -0.0f},
        {"float.denormal", std::numeric_limits<float>::denorm_min()},
        {"float.max", std::numeric_limits<float>::max()},
        {"float.above-2^24", 16777218.0f},
        {"float.infinity", -std::numeric_limits<float>::infinity()},
        {"float.nan", std::numeric_limits<float>::quiet_NaN()},
        {"string.empty", ""s},
        {"string.unicode", "Schmiede \xC3\xBC \xE2\x82\xAC \xF0\x9F\x8F\xAD"s},
        {"string.nul", "before\0after"s},
        {"string.long", std::string(200000, 'g')},
        {"string.number", "12"s},
        {"", "the empty key"s},
        {"key'); DROP TABLE progress; --", 7},
        {"key\0with nul"s, 8},
    };
    {
        auto store = OpenStore();
        ASSERT_NE(store, nullptr);
        for (const auto& [key, value] : cases) {
            Write(*store, key, value);
        }
        store->SetInt("deleted", 1);
        store->SetInt("retyped", 1);
        store->Commit();
        store->DeleteKey("deleted");
        // Left to Close to commit.
        store->SetString("retyped", "one");
        store->Close();
    }
    EXPECT_FALSE(fs::exists(path_.string() + "-wal")) << "Close left a WAL behind";

    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE("key \"" + key + "\"");
        ExpectHolds(*store, key, value);
    }
    EXPECT_FALSE(store->HasKey("deleted"));
    ExpectHolds(*store, "retyped", "one"s);
    EXPECT_EQ(store->KeyCount(), cases.size() + 1);

    // Destruction alone commits too.
    store->SetInt("at-exit", 9);
    store.reset();
    store = OpenStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("at-exit"), 9);
}

TEST_F(SqliteStoreTest, CommitWritesOnlyWhatChanged) {
    // Without checkpoints the WAL never starts over, so its size counts every frame written.
    SqliteStoreOptions options;
    options.checkpointFrames = std::numeric_limits<int>::max();
    options.checkpointInterval = std::chrono::hours(1);
    auto store = OpenStore(options);
    ASSERT_NE(store, nullptr);
    store->SetInt("coins", 5);
    store->SetFloat("rate", -0.0f);
    store->SetString("name", "Forge");
    store->Commit();
    const std::uintmax_t walAfterCommit = SizeOf(path_.string() + "-wal");
    ASSERT_GT(walAfterCommit, 0u);

    store->SetInt("coins", 5);
    store->SetFloat("rate", -0.0f);
    store->SetString("name", "Forge");
    store->DeleteKey("never-written");
    store->Commit();
    EXPECT_EQ(SizeOf(path_.string() + "-wal"), walAfterCommit) << "rewriting equal values reached the file";

    // 0 equals -0 as a number but not as what was stored.
    store->SetFloat("rate", 0.0f);
    store->Commit();
    EXPECT_GT(SizeOf(path_.string() + "-wal"), walAfterCommit);
}

TEST_F(SqliteStoreTest, FlushLeavesEverythingInTheDatabaseFile) {
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    for (int i = 0; i < 300; ++i) {
        store->SetInt("machine." + std::to_string(i), i);
        store->Commit();
    }
    store->SetString("unflushed-until-now", "yes");
    store->Flush();
    EXPECT_EQ(SizeOf(path_.string() + "-wal"), 0u);

    // A copy of the database file alone, as a backup would take it, must hold everything.
    const fs::path copy = fs::path(dir_.Path()) / "copy.db";
    fs::copy_file(path_, copy);
    std::string message;
    auto copied = SqliteStore::Open(copy.string(), &message);
    ASSERT_NE(copied, nullptr) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(copied->KeyCount(), 301u);
    EXPECT_EQ(copied->GetInt("machine.299"), 299);
    EXPECT_EQ(copied->GetString("unflushed-until-now"), "yes");
}

// Kills a writer with SIGKILL and reaps it if a failed assertion leaves it running.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    int Wait() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
};

// The key only frame `frame` of the killed writer writes.
std::string FrameKey(int frame) {
    std::string key(1, 'k');
    key += std::to_string(frame);
    return key;
}

// The frame numbers a writer reports through a pipe, one int each.
class FrameReader {
public:
    explicit FrameReader(int fd) : fd_(fd) {}

    // Reads until `count` numbers have arrived in all, or until the writer is gone when `count` is negative.
    void ReadUntil(int count) {
        char buffer[4096];
        while (count < 0 || count_ < count) {
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return;
            }
            partial_.append(buffer, static_cast<std::size_t>(got));
            for (; partial_.size() >= sizeof last_; ++count_) {
                std::memcpy(&last_, partial_.data(), sizeof last_);
                partial_.erase(0, sizeof last_);
            }
        }
    }
    int last() const { return last_; }

private:
    int fd_;
    std::string partial_;
    int count_ = 0;
    int last_ = 0;
};

TEST_F(SqliteStoreTest, KilledWriterKeepsEveryFrameItReported) {
    // Frequent checkpoints, so that kills also land while one runs. Each round kills the writer at another
    // moment and continues from what the file kept.
    SqliteStoreOptions options;
    options.checkpointFrames = 8;
    int reported = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            auto store = SqliteStore::Open(path_.string(), nullptr, options);
            if (!store) {
                _exit(2);
            }
            for (int frame = store->GetInt("frame") + 1;; ++frame) {
                store->SetInt("frame", frame);
                store->SetInt(FrameKey(frame), frame);
                store->SetString("label", "frame " + std::to_string(frame));
                store->Commit();
                // A frame is reported only once a commit holds it. One that did not go through keeps
                // its changes for the next commit, as the game's would; the claim checked here is
                // about what was reported, so how the checkpoint thread happens to be scheduled
                // cannot fail the test. Only a store that keeps failing ends the writer.
                for (int tries = 1; !store->LastError().empty(); ++tries) {
                    if (tries == 50) {
                        _exit(3);
                    }
                    store->Commit();
                }
                if (write(fds[1], &frame, sizeof frame) != static_cast<ssize_t>(sizeof frame)) {
                    _exit(4);
                }
            }
        }
        Child child(pid);
        close(fds[1]);
        FrameReader frames(fds[0]);
        frames.ReadUntil(1000);
        kill(child.pid(), SIGKILL);
        // Whatever the writer reported before dying counts as well.
        frames.ReadUntil(-1);
        close(fds[0]);
        const int last = frames.last();
        const int status = child.Wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself with status " << WEXITSTATUS(status);
        ASSERT_GT(last, reported);
        reported = last;

        auto store = OpenStore();
        ASSERT_NE(store, nullptr);
        // The frame after the last reported one may have been committed too, but no further.
        const int frame = store->GetInt("frame");
        EXPECT_GE(frame, reported);
        EXPECT_LE(frame, reported + 1);
        EXPECT_EQ(store->GetString("label"), "frame " + std::to_string(frame));
        int missing = 0;
        for (int k = 1; k <= reported; ++k) {
            if (store->GetInt(FrameKey(k), -1) != k && ++missing <= 3) {
                ADD_FAILURE() << "frame " << k << " of " << reported << " reported frames was lost";
            }
        }
        EXPECT_EQ(missing, 0);
    }
}

TEST_F(SqliteStoreTest, FailedCommitKeepsChangesPendingAndReportsOnce) {
    // The file size limit stands in for a full disk. It binds the whole process, hence the child.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        auto fail = [&](const std::string& why) {
            [[maybe_unused]] const ssize_t written = write(fds[1], why.data(), why.size());
            _exit(1);
        };
        // No checkpoint may write while the limit holds.
        SqliteStoreOptions options;
        options.checkpointFrames = std::numeric_limits<int>::max();
        options.checkpointInterval = std::chrono::hours(1);
        std::string message;
        auto store = SqliteStore::Open(path_.string(), &message, options);
        if (!store) {
            fail("open: " + message);
        }
        std::vector<std::string> logged;
        store->SetLog([&](const std::string& line) { logged.push_back(line); });
        store->SetInt("before", 1);
        store->Commit();
        if (!store->LastError().empty()) {
            fail("the first commit failed: " + store->LastError());
        }

        rlimit original{};
        getrlimit(RLIMIT_FSIZE, &original);
        rlimit limited = original;
        limited.rlim_cur = static_cast<rlim_t>(SizeOf(path_.string() + "-wal") + 4096);
        std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limited);

        const std::string big(1 << 20, 'x');
        store->SetString("big", big);
        store->SetInt("n", 2);
        store->DeleteKey("before");
        store->Commit();
        if (store->LastError().empty()) {
            fail("a commit past the file size limit succeeded");
        }
        store->SetInt("n", 3);
        store->Commit();
        if (store->LastError().empty()) {
            fail("the second commit past the file size limit succeeded");
        }
        if (store->GetString("big") != big || store->GetInt("n") != 3 || store->HasKey("before")) {
            fail("a failed commit changed what reads answer");
        }
        if (logged.size() != 1) {
            fail("a lasting fault was logged " + std::to_string(logged.size()) + " times");
        }

        setrlimit(RLIMIT_FSIZE, &original);
        store->Commit();
        if (!store->LastError().empty()) {
            fail("the commit after the limit was lifted failed: " + store->LastError());
        }
        store->Close();
        store = SqliteStore::Open(path_.string(), &message);
        if (!store || !message.empty()) {
            fail("reopen: " + message);
        }
        if (store->GetString("big") != big || store->GetInt("n") != 3 || store->HasKey("before")) {
            fail("the retried commit did not reach the file");
        }
        _exit(0);
    }
    Child child(pid);
    close(fds[1]);
    std::string failure;
    char buffer[512];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) {
        failure.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    const int status = child.Wait();
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// The line Open gave names where the old file went; answers that path.
std::string MovedPath(const std::string& message) {
    const std::string marker = "moved it to ";
    const std::size_t start = message.find(marker);
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t from = start + marker.size();
    return message.substr(from, message.find(' ', from) - from);
}

// Creates a real store holding `keys` keys, for cases that then alter it.
void MakeStore(const fs::path& path, int keys) {
    std::string message;
    auto store = SqliteStore::Open(path.string(), &message);
    ASSERT_NE(store, nullptr) << message;
    for (int i = 0; i < keys; ++i) {
        store->SetString("coins." + std::to_string(i),
                         "a value long enough to fill pages " + std::to_string(i));
    }
}

// Sets the schema format number, bytes 44-47 of the database header (big-endian).
void SetSchemaFormat(const fs::path& path, unsigned char format) {
    std::string bytes = ReadFile(path);
    ASSERT_GE(bytes.size(), 100u);
    bytes[44] = bytes[45] = bytes[46] = '\0';
    bytes[47] = static_cast<char>(format);
    WriteFile(path, bytes);
}

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    return bytes;
}

TEST_F(SqliteStoreTest, UnreadableFileIsMovedAsideIntactAndReplacedByAnEmptyStore) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    } cases[] = {
        {"random bytes", [](const fs::path& path) { WriteFile(path, RandomBytes(8192, 1)); },
         "is not an SQLite database"},
        {"a few bytes", [](const fs::path& path) { WriteFile(path, "hello"); }, "is not an SQLite database"},
        // SQLite took a file shorter than its header for a new database and wrote over it, silently.
        {"one byte", [](const fs::path& path) { WriteFile(path, "x"); }, "is not an SQLite database (1 bytes"},
        // SQLite answers a plain error for it, which stopped the start instead of moving the file aside.
        {"an unsupported schema format", [](const fs::path& path) { MakeStore(path, 3); SetSchemaFormat(path, 5); },
         "has an unsupported schema format (5"},
        {"another program's database",
         [](const fs::path& path) {
             Exec(path,
                  "PRAGMA journal_mode = WAL; CREATE TABLE coins(key, value); INSERT INTO coins VALUES(1, 2)",
                  true);
         },
         "is not a progress store"},
        {"a newer format",
         [](const fs::path& path) {
             MakeStore(path, 1);
             Exec(path, "PRAGMA user_version = 2");
         },
         "has format version 2"},
        {"a changed table",
         [](const fs::path& path) {
             MakeStore(path, 1);
             Exec(path, "ALTER TABLE progress ADD COLUMN extra");
         },
         "does not hold the progress table"},
        {"an extra index",
         [](const fs::path& path) {
             MakeStore(path, 1);
             Exec(path, "CREATE INDEX by_value ON progress(value)");
         },
         "does not hold the progress table"},
        {"a blob value",
         [](const fs::path& path) {
             MakeStore(path, 1);
             Exec(path, "INSERT INTO progress VALUES('coins.0x', x'00ff')");
         },
         "holds a blob"},
        {"an integer no int holds",
         [](const fs::path& path) {
             MakeStore(path, 1);
             Exec(path, "INSERT INTO progress VALUES('coins.big', 4294967296)");
         },
         "holds an integer too large"},
        {"damaged pages",
         [](const fs::path& path) {
             MakeStore(path, 2000);
             std::string bytes = ReadFile(path);
             ASSERT_GT(bytes.size(), 8 * 4096u);
             bytes.replace(3 * 4096, 4096, RandomBytes(4096, 2));
             WriteFile(path, bytes);
         },
         "failed its integrity check"},
        {"a WAL without its database",
         [](const fs::path& path) {
             WriteFile(path, "");
             WriteFile(path.string() + "-wal", RandomBytes(4096, 3));
         },
         "has a write-ahead log but no database"},
    };

    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TempDir dir;
        const fs::path path = fs::path(dir.Path()) / "progress.db";
        testCase.make(path);
        // The -shm index is rebuilt from the WAL by whoever opens it; the other files are the data.
        std::map<std::string, std::string> before;
        for (const char* suffix : {"", "-wal", "-journal"}) {
            if (fs::exists(path.string() + suffix)) {
                before[suffix] = ReadFile(path.string() + suffix);
            }
        }

        std::string message;
        auto store = SqliteStore::Open(path.string(), &message);
        ASSERT_NE(store, nullptr) << message;
        EXPECT_NE(message.find(testCase.reason), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        const std::string moved = MovedPath(message);
        ASSERT_EQ(moved.rfind(path.string() + ".unreadable-", 0), 0u) << message;
        for (const auto& [suffix, bytes] : before) {
            EXPECT_TRUE(ReadFile(moved + suffix) == bytes) << moved + suffix << " differs from the original";
        }

        EXPECT_EQ(store->KeyCount(), 0u);
        store->SetInt("fresh", 1);
        store->Close();
        message.clear();
        store = SqliteStore::Open(path.string(), &message);
        ASSERT_NE(store, nullptr) << message;
        EXPECT_EQ(message, "");
        EXPECT_EQ(store->GetInt("fresh"), 1);
        EXPECT_EQ(store->KeyCount(), 1u);
    }
}

TEST_F(SqliteStoreTest, ASecondUnreadableFileDoesNotReplaceTheFirst) {
    fs::create_directories(path_.parent_path());
    std::vector<std::pair<std::string, std::string>> moved;
    for (unsigned seed : {10u, 11u}) {
        const std::string bytes = RandomBytes(4096, seed);
        WriteFile(path_, bytes);
        std::string message;
        auto store = SqliteStore::Open(path_.string(), &message);
        ASSERT_NE(store, nullptr) << message;
        moved.emplace_back(MovedPath(message), bytes);
    }
    EXPECT_NE(moved[0].first, moved[1].first);
    for (const auto& [path, bytes] : moved) {
        EXPECT_TRUE(ReadFile(path) == bytes) << path << " does not hold what was moved there";
    }
}

TEST_F(SqliteStoreTest, OpenRefusesAPathItCannotUseAndTouchesNothing) {
    fs::create_directories(path_);
    std::string message;
    EXPECT_EQ(SqliteStore::Open(path_.string(), &message), nullptr);
    EXPECT_NE(message.find(path_.string()), std::string::npos) << message;
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_EQ(std::distance(fs::directory_iterator(path_.parent_path()), fs::directory_iterator()), 1);
}

} // namespace
} // namespace engine

namespace engine {
namespace {

// What stands beside a save file, to check that a reader left nothing of its own.
std::vector<std::string> Companions(const fs::path& path) {
    std::vector<std::string> found;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (fs::exists(path.string() + suffix)) {
            found.push_back(suffix);
        }
    }
    return found;
}

}  // namespace

// ReadFile (--dump-save) read a closed save through a normal connection and left a -shm and a -wal
// beside it, and called a one-byte file or a leftover -journal "attempt to write a readonly database".
TEST_F(SqliteStoreTest, ReadFileWritesNothingAndSaysWhatIsWrong) {
    const fs::path path = fs::path(dir_.Path()) / "progress.db";
    {
        std::string message;
        auto store = SqliteStore::Open(path.string(), &message);
        ASSERT_NE(store, nullptr) << message;
        store->SetInt("Level", 3);
        store->SetString("Name", "çark");
    }
    ASSERT_TRUE(Companions(path).empty());
    const std::string before = ReadFile(path);
    std::vector<std::pair<std::string, store_detail::Value>> entries;
    std::string why;
    ASSERT_TRUE(SqliteStore::ReadFile(path.string(), entries, &why)) << why;
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_TRUE(Companions(path).empty()) << "a reader of a closed save leaves no file beside it";
    EXPECT_EQ(ReadFile(path), before);
    {
        // A save in use is read through its log: what the game committed shows.
        std::string message;
        auto store = SqliteStore::Open(path.string(), &message);
        ASSERT_NE(store, nullptr) << message;
        store->SetInt("Level", 4);
        store->Commit();
        entries.clear();
        ASSERT_TRUE(SqliteStore::ReadFile(path.string(), entries, &why)) << why;
        bool sawLevel = false;
        for (const auto& [key, value] : entries) sawLevel = sawLevel || (key == "Level" && value == store_detail::Value(4));
        EXPECT_TRUE(sawLevel);
    }

    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    } cases[] = {
        {"one byte", [](const fs::path& p) { WriteFile(p, "x"); }, "is not an SQLite database (1 bytes"},
        {"an unsupported schema format",
         [](const fs::path& p) {
             MakeStore(p, 2);
             SetSchemaFormat(p, 5);
         },
         "has an unsupported schema format (5"},
        {"an empty database", [](const fs::path& p) { Exec(p, "PRAGMA page_size = 4096; VACUUM"); },
         "holds no progress store"},
        {"a leftover journal",
         [](const fs::path& p) {
             MakeStore(p, 2);
             WriteFile(p.string() + "-journal", RandomBytes(4096, 4));
         },
         "has an unfinished transaction in its -journal file"},
        {"a directory", [](const fs::path& p) { fs::create_directories(p); }, "is not a regular file"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TempDir dir;
        const fs::path file = fs::path(dir.Path()) / "progress.db";
        testCase.make(file);
        entries.clear();
        why.clear();
        const bool ok = SqliteStore::ReadFile(file.string(), entries, &why);
        EXPECT_FALSE(ok);
        EXPECT_EQ(why.find("readonly"), std::string::npos) << why;
        EXPECT_NE(why.find(testCase.reason), std::string::npos) << why;
    }

    // The game itself settles such a journal and keeps the save.
    TempDir dir;
    const fs::path file = fs::path(dir.Path()) / "progress.db";
    MakeStore(file, 2);
    WriteFile(file.string() + "-journal", RandomBytes(4096, 4));
    std::string message;
    auto store = SqliteStore::Open(file.string(), &message);
    ASSERT_NE(store, nullptr) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(store->KeyCount(), 2u);
}

// A REAL beyond float range (the store writes only floats) was converted with undefined behaviour;
// it reads as the infinity of its sign, which the game's bounded reads then replace.
TEST_F(SqliteStoreTest, RealsBeyondFloatRangeReadAsInfinities) {
    const fs::path path = fs::path(dir_.Path()) / "progress.db";
    MakeStore(path, 1);
    Exec(path, "INSERT INTO progress VALUES ('far', 1e300), ('near', -1e300), ('fine', 3.0e38)");
    std::string message;
    auto store = SqliteStore::Open(path.string(), &message);
    ASSERT_NE(store, nullptr) << message;
    EXPECT_EQ(store->GetFloat("far"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(store->GetFloat("near"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(store->GetFloat("fine"), 3.0e38f);
}

// Text that is not UTF-8 (a flipped byte passes SQLite's checks) reached the game without a word;
// the game ignores such a value and names its key, and ReadFile gives it as it is.
TEST_F(SqliteStoreTest, TextThatIsNotUtf8IsIgnoredWithOneLine) {
    const fs::path path = fs::path(dir_.Path()) / "progress.db";
    MakeStore(path, 2);
    Exec(path, "INSERT INTO progress VALUES ('Name', CAST(X'FF' AS TEXT)), (CAST(X'C0AF' AS TEXT), 1), "
               "('Overlong', CAST(X'E080AF' AS TEXT)), ('Fine', 'ü€😀')");
    std::vector<std::pair<std::string, store_detail::Value>> entries;
    std::string why;
    ASSERT_TRUE(SqliteStore::ReadFile(path.string(), entries, &why)) << why;
    EXPECT_EQ(entries.size(), 6u) << "the dump shows every row";

    std::string message;
    auto store = SqliteStore::Open(path.string(), &message);
    ASSERT_NE(store, nullptr) << message;
    EXPECT_NE(message.find("not valid UTF-8 in 3 key(s)"), std::string::npos) << message;
    EXPECT_NE(message.find("\"Name\""), std::string::npos) << message;
    EXPECT_NE(message.find("\"\\xC0\\xAF\""), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_FALSE(store->HasKey("Name"));
    EXPECT_FALSE(store->HasKey("Overlong"));
    EXPECT_EQ(store->GetString("Fine"), "ü€😀");
    EXPECT_EQ(store->KeyCount(), 3u);
    EXPECT_TRUE(fs::exists(path)) << "nothing is moved aside for one bad value";
}

// SQLite's integrity report holds one line per fault; ReadFile (--dump-save) passed it on as it
// was, and the reason printed after "is not a save file: it" ran over several lines.
TEST_F(SqliteStoreTest, ReadFileGivesTheDamageOfASaveOnOneLine) {
    const fs::path path = fs::path(dir_.Path()) / "progress.db";
    MakeStore(path, 2000);
    std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 8 * 4096u);
    // Two pages of a table this size: a fault for each, at least.
    bytes.replace(3 * 4096, 4096, RandomBytes(4096, 2));
    bytes.replace(6 * 4096, 4096, RandomBytes(4096, 5));
    WriteFile(path, bytes);

    std::vector<std::pair<std::string, store_detail::Value>> entries;
    std::string why;
    ASSERT_FALSE(SqliteStore::ReadFile(path.string(), entries, &why));
    EXPECT_NE(why.find("failed its integrity check"), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    EXPECT_EQ(why.find('\r'), std::string::npos) << why;
}

}  // namespace engine
