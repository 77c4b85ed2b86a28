#pragma once

#include "engine/store/MemoryStore.h"
#include "engine/store/ProgressStore.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

struct SqliteStoreOptions {
    // A background checkpoint starts once this many WAL frames were written since the previous one. Kept
    // small because a commit that runs beside a checkpoint's sync can wait in the kernel, the longer the
    // bigger the sync: on the development machine about 0.5 ms at 200 frames, 3 ms at 1000, 10 ms at 10000.
    int checkpointFrames = 200;
    // ...or once this long has passed with frames waiting. Commits do not sync the WAL, checkpoints do, so
    // this also bounds what a power cut (unlike a killed process) can take.
    std::chrono::milliseconds checkpointInterval{2000};
};

// Progress kept in an SQLite file. Every key lives in memory, and reads never touch the disk; Commit()
// writes the keys changed since the previous commit in one WAL transaction on the calling thread, so a
// killed process loses at most the frame it was in. Checkpoints, the only slow disk work, run on a private
// thread with its own connection. Not thread-safe: the game uses it from one thread.
class SqliteStore final : public ProgressStore {
public:
    using LogFn = std::function<void(const std::string&)>;

    // Opens or creates the store at `path`, creating missing directories. A file that is not a readable
    // progress store is moved aside to a new name and a fresh store takes its place; `message` (may be null)
    // then receives one line saying what was wrong and where the old file went. Values whose text is not
    // valid UTF-8 are ignored, with one line naming their keys. `message` is empty otherwise.
    // Answers null, with the reason in `message`, only when no store can be had at `path` at all.
    static std::unique_ptr<SqliteStore> Open(const std::string& path, std::string* message);
    static std::unique_ptr<SqliteStore> Open(const std::string& path, std::string* message,
                                             const SqliteStoreOptions& options);

    // Reads every key of a store file without changing it (nothing is created, moved or
    // checkpointed; a save no game has open is read as immutable, so not even a -shm appears).
    // False, with the reason in `why`, when the file is not a readable store. Text that is not
    // valid UTF-8 is given as it is, where Open ignores it.
    static bool ReadFile(const std::string& path, std::vector<std::pair<std::string, store_detail::Value>>& out,
                         std::string* why);
    // The same, with the file's last committed frame (see LastCommittedFrame) in `lastFrame`.
    static bool ReadFile(const std::string& path, std::vector<std::pair<std::string, store_detail::Value>>& out,
                         std::string* why, std::int64_t* lastFrame);

    // The row that numbers the committed frames. It lives in the progress table, so files without it
    // stay readable, but it is no key of the game's: reads, Keys() and ReadFile's keys leave it out,
    // and a write to it is refused with one line.
    static constexpr std::string_view kCommittedFrameKey = "(store) last committed frame";

    // Closes, committing what is pending.
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    bool HasKey(std::string_view key) const override;
    Type TypeOf(std::string_view key) const override;
    int GetInt(std::string_view key, int defaultValue = 0) const override;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;

    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void DeleteKey(std::string_view key) override;

    // A failed commit keeps its changes pending for the next one and reports through the log once.
    void Commit() override;
    // Commits, then waits while the checkpoint thread copies the WAL into the database, syncs it and
    // empties the WAL.
    void Flush() override;
    // Commits, stops the checkpoint thread, checkpoints everything and closes the file. Afterwards the
    // values can still be read and written, but nothing more reaches the disk.
    void Close();

    // Receives one line per new kind of failure to write the file, on the thread that calls Commit, Flush
    // and Close; the checkpoint thread's failures wait for the next of those calls.
    void SetLog(LogFn log) { log_ = std::move(log); }
    // Why the latest commit failed; empty once one succeeds.
    const std::string& LastError() const { return lastError_; }

    // The number of the last frame whose changes the file holds. The store numbers the commits that
    // wrote something, 1, 2, 3... across every run of the same file, and writes the number in the
    // commit's own transaction: a file that says frame N holds every change of frames 1..N and none
    // of a later one. 0 for a file no commit has written to yet.
    std::int64_t LastCommittedFrame() const { return committedFrame_; }
    // Called on the frame thread just before a commit writes frame `frame` (with the in-memory values
    // already those it writes) and again once it is durable (`done`); not for a commit that failed.
    // For a crash test's side channel.
    using CommitWatch = std::function<void(std::int64_t frame, bool done)>;
    void SetCommitWatch(CommitWatch watch) { commitWatch_ = std::move(watch); }

    std::vector<std::string> Keys() const override;
    std::size_t KeyCount() const { return liveKeys_; }
    // Checkpoints the background thread has run, for benchmarks and diagnostics.
    std::uint64_t CheckpointCount() const { return checkpoints_.load(std::memory_order_relaxed); }

private:
    struct Slot {
        store_detail::Value value;
        bool pending = false;
    };
    using Map = std::map<std::string, Slot, std::less<>>;
    enum class Outcome { Ready, Unreadable, Failed };

    SqliteStore(std::string path, const SqliteStoreOptions& options);

    Outcome Load(std::string* why);
    // A read-only reader (`mayCreate` false) calls an empty database unreadable instead of making it a store.
    Outcome Validate(std::string* why, bool mayCreate);
    // Rows whose key or text is not valid UTF-8 are named in invalidText_, and kept only if asked.
    Outcome ReadRows(std::string* why, bool keepInvalidText);
    bool Configure(std::string* why);
    bool StartCheckpointer(std::string* why);
    void StopCheckpointer();
    void CloseConnection();

    const store_detail::Value* Find(std::string_view key) const;
    Map::iterator SlotFor(std::string_view key);
    void Changed(Map::iterator slot, bool wasLive);
    // False with the reason and SQLite's extended result code; the transaction is then rolled back.
    bool WritePending(std::string* why, int* code);
    // True (with one line, the first time) for a write to the reserved row.
    bool Refused(std::string_view key);
    // Logs `line` unless `why` is what `reported` already holds, so a lasting fault is told once.
    void Log(std::string* reported, const std::string& why, const std::string& line);
    void TakeCheckpointerError();

    static int OnWalCommit(void* self, sqlite3* db, const char* name, int frames);
    void CountWalFrames(int frames);
    void CheckpointLoop();

    std::string path_;
    SqliteStoreOptions options_;
    Map values_;
    std::vector<std::string> invalidText_;
    std::vector<Map::iterator> pending_;
    std::size_t liveKeys_ = 0;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    // upserts_[i] writes 2^i rows: one statement for many rows saves most of SQLite's per-statement cost.
    std::array<sqlite3_stmt*, 7> upserts_{};
    sqlite3_stmt* frameUpsert_ = nullptr;
    std::int64_t committedFrame_ = 0;
    CommitWatch commitWatch_;
    bool refusalReported_ = false;
    std::vector<const Map::value_type*> batch_;

    LogFn log_;
    std::string lastError_;
    std::string reportedCommitError_;
    std::string reportedCheckpointError_;

    // Frame-thread side of the checkpoint schedule.
    int walFramesSeen_ = 0;
    int framesSinceRequest_ = 0;
    std::chrono::steady_clock::time_point lastRequest_;

    sqlite3* checkpointDb_ = nullptr;
    std::thread checkpointer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable flushed_;
    bool stop_ = false;
    bool checkpointDue_ = false;
    std::uint64_t flushesRequested_ = 0;
    std::uint64_t flushesDone_ = 0;
    std::string checkpointError_;
    // Set with checkpointError_; read without the lock so that a commit need not take it every frame.
    std::atomic<bool> checkpointErrorNew_{false};
    std::atomic<std::uint64_t> framesWritten_{0};
    std::atomic<std::uint64_t> checkpoints_{0};
};

} // namespace engine
