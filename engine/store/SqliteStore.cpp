#include "engine/store/SqliteStore.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <sqlite3.h>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

// "FPRG" in the database header: tells our file from any other SQLite database.
constexpr int kApplicationId = 0x46505247;
// How long the frame's commit waits for the checkpoint thread's locks before giving up on this frame.
constexpr int kFrameBusyMilliseconds = 2;
// Raised with any change to the table; a file of another version is not ours to interpret.
constexpr int kFormatVersion = 1;

// `value` has no declared type and so no affinity: an INTEGER, REAL or TEXT reads back as what was stored.
// SQLite keeps this text verbatim, which lets Open recognise the table by comparing it.
constexpr const char* kCreateTable =
    "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

// The files SQLite keeps beside a database; moving a database without them would lose or corrupt it.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::uintmax_t SizeOf(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// Moves `path` and its companion files to the first free `<path>.unreadable-<local time>[-n]`.
bool MoveAside(const std::string& path, std::string* movedTo, std::string* why) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);

    const std::string base = path + ".unreadable-" + stamp;
    auto taken = [](const std::string& candidate) {
        if (Exists(candidate)) {
            return true;
        }
        for (const char* companion : kCompanions) {
            if (Exists(candidate + companion)) {
                return true;
            }
        }
        return false;
    };
    std::string target = base;
    for (int n = 2; taken(target); ++n) {
        target = base + "-" + std::to_string(n);
    }

    // The database goes first. Should its WAL then refuse to move, Open fails, and the next Open finds a WAL
    // without a database and moves it aside in turn; the other order could leave the database in place
    // without its WAL, readable but missing its latest frames.
    std::error_code ec;
    if (Exists(path)) {
        fs::rename(path, target, ec);
        if (ec) {
            *why = "could not be renamed to " + target + " (" + ec.message() + ")";
            return false;
        }
    }
    for (const char* companion : kCompanions) {
        if (Exists(path + companion)) {
            fs::rename(path + companion, target + companion, ec);
            if (ec) {
                *why = "could not have its " + std::string(companion) + " file renamed to " + target +
                       companion + " (" + ec.message() + ")";
                return false;
            }
        }
    }
    *movedTo = target;
    return true;
}

// What the first 100 bytes of a database file say, checked before SQLite sees the file. SQLite
// takes a file shorter than its header for a new, empty database and writes over it, and it
// answers a plain error, not "damaged", for a schema format it does not know: either would lose or
// keep refusing a save that should be moved aside. Empty when the header is fine or cannot be read
// (a read error is not about the content, and SQLite reports it in its own words).
std::string HeaderProblem(const std::string& path) {
    const std::uintmax_t size = SizeOf(path);
    if (size == 0) {
        return {};
    }
    unsigned char header[100] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return {};
    }
    const std::size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    static const char kMagic[] = "SQLite format 3";  // and its terminating NUL: 16 bytes
    if (got < sizeof header || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        return "is not an SQLite database (" + std::to_string(size) + " bytes, without an SQLite header)";
    }
    const std::uint32_t schemaFormat = (std::uint32_t{header[44]} << 24) | (std::uint32_t{header[45]} << 16) |
                                       (std::uint32_t{header[46]} << 8) | std::uint32_t{header[47]};
    // 0 stands for a database whose schema is still empty (its first table may wait in the WAL).
    if (schemaFormat > 4) {
        return "has an unsupported schema format (" + std::to_string(schemaFormat) + " in its header)";
    }
    return {};
}

// True for text that is valid UTF-8 (what the game writes); SQLite stores any bytes it is given.
bool IsUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xc2 && c <= 0xdf) {
            extra = 1;
            code = c & 0x1fu;
        } else if (c >= 0xe0 && c <= 0xef) {
            extra = 2;
            code = c & 0x0fu;
        } else if (c >= 0xf0 && c <= 0xf4) {
            extra = 3;
            code = c & 0x07u;
        } else {
            return false;
        }
        if (i + extra >= text.size()) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0u) != 0x80u) {
                return false;
            }
            code = (code << 6) | (next & 0x3fu);
        }
        // Overlong forms, UTF-16 surrogates and code points beyond U+10FFFF.
        if ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) || code > 0x10ffff ||
            (code >= 0xd800 && code <= 0xdfff)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// Bytes outside printable ASCII as \xHH, for naming a key that may not be text.
std::string EscapedBytes(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\\' && c != '"') {
            out += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(byte));
            out += escape;
        }
    }
    return out;
}

// A path as the file name of an SQLite URI ("file:..."), where ?, # and % have meanings.
std::string UriPath(const std::string& path) {
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned>(byte));
            out += escape;
        }
    }
    return out;
}

// SQLite's own wording (a failed integrity check, say) may span lines; the caller prints one.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

// Steps a statement that returns nothing, then resets it for the next use.
int StepOnce(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc;
}

class Query {
public:
    Query(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Query() { sqlite3_finalize(stmt_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // SQLITE_ROW, SQLITE_DONE or the error that stopped it.
    int Step() {
        if (rc_ == SQLITE_OK || rc_ == SQLITE_ROW) {
            rc_ = sqlite3_step(stmt_);
        }
        return rc_;
    }
    sqlite3_stmt* operator*() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

bool Prepare(sqlite3* db, const std::string& sql, sqlite3_stmt** stmt, std::string* why) {
    if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, stmt,
                           nullptr) == SQLITE_OK) {
        return true;
    }
    *why = std::string("cannot be prepared for writing (") + sqlite3_errmsg(db) + ")";
    return false;
}

int BindValue(sqlite3_stmt* stmt, int index, const store_detail::Value& value) {
    if (const int* number = std::get_if<int>(&value)) {
        return sqlite3_bind_int(stmt, index, *number);
    }
    if (const float* real = std::get_if<float>(&value)) {
        return sqlite3_bind_double(stmt, index, static_cast<double>(*real));
    }
    const std::string& text = std::get<std::string>(value);
    // The value outlives the step, so SQLite need not copy it.
    return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

int BindKey(sqlite3_stmt* stmt, int index, const std::string& key) {
    return sqlite3_bind_text(stmt, index, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

std::string Text(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string();
}

} // namespace

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string* message) {
    return Open(path, message, SqliteStoreOptions{});
}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string* message,
                                               const SqliteStoreOptions& options) {
    std::string unused;
    std::string& out = message ? *message : unused;
    out.clear();
    auto fail = [&](const std::string& why) {
        out = OneLine("progress store: " + path + " " + why);
        return nullptr;
    };

    std::error_code ec;
    const fs::path file(path);
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
        if (ec) {
            return fail("cannot be created: its directory cannot be made (" + ec.message() + ")");
        }
    }
    const fs::file_status status = fs::status(file, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        return fail("is not a regular file");
    }

    std::unique_ptr<SqliteStore> store(new SqliteStore(path, options));
    std::string why;
    Outcome outcome = store->Load(&why);
    std::string movedTo;
    if (outcome == Outcome::Unreadable) {
        std::string moveError;
        if (!MoveAside(path, &movedTo, &moveError)) {
            return fail(why + ", and " + moveError);
        }
        std::string freshError;
        if (store->Load(&freshError) != Outcome::Ready) {
            return fail(why + "; it was moved to " + movedTo + ", but a new store " + freshError);
        }
    } else if (outcome == Outcome::Failed) {
        return fail(why);
    }

    std::string threadError;
    if (!store->StartCheckpointer(&threadError)) {
        return fail(threadError);
    }
    if (!movedTo.empty()) {
        out = OneLine("progress store: " + path + " " + why + "; moved it to " + movedTo +
                      " and started with no saved progress");
    } else if (!store->invalidText_.empty()) {
        std::string keys;
        for (const std::string& key : store->invalidText_) {
            keys += (keys.empty() ? "\"" : ", \"") + EscapedBytes(key) + "\"";
        }
        out = "progress store: " + path + " holds text that is not valid UTF-8 in " +
              std::to_string(store->invalidText_.size()) + " key(s) (" + keys +
              "); those values are ignored and the game uses its defaults";
    }
    return store;
}

SqliteStore::SqliteStore(std::string path, const SqliteStoreOptions& options)
    : path_(std::move(path)), options_(options) {}

SqliteStore::~SqliteStore() {
    try {
        Close();
    } catch (...) {
        // Only exhausted memory or a throwing log callback gets here. What was pending is lost; the thread
        // and the connections are released all the same, as a running std::thread would end the process.
        try {
            StopCheckpointer();
        } catch (...) {
        }
        CloseConnection();
    }
}

bool SqliteStore::ReadFile(const std::string& path, std::vector<std::pair<std::string, store_detail::Value>>& out,
                           std::string* why) {
    return ReadFile(path, out, why, nullptr);
}

bool SqliteStore::ReadFile(const std::string& path, std::vector<std::pair<std::string, store_detail::Value>>& out,
                           std::string* why, std::int64_t* lastFrame) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        *why = "is not a regular file";
        return false;
    }
    if (SizeOf(path) == 0) {
        *why = "is empty";
        return false;
    }
    if (const std::string header = HeaderProblem(path); !header.empty()) {
        *why = header;
        return false;
    }
    // A save no game has open is read as an immutable file: no lock, no -shm or -wal made beside it.
    // One with a log or a journal is read through them, as the game would; that never writes either.
    const bool inUse = Exists(path + "-wal") || Exists(path + "-shm");
    const bool journal = SizeOf(path + "-journal") > 0;
    SqliteStore store(path, SqliteStoreOptions{});
    const std::string name = inUse || journal ? path : "file:" + UriPath(path) + "?immutable=1";
    const int rc = sqlite3_open_v2(name.c_str(), &store.db_,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (inUse || journal ? 0 : SQLITE_OPEN_URI),
                                   nullptr);
    if (rc != SQLITE_OK) {
        *why = std::string("cannot be opened (") + (store.db_ ? sqlite3_errmsg(store.db_) : sqlite3_errstr(rc)) + ")";
        store.CloseConnection();
        return false;
    }
    sqlite3_extended_result_codes(store.db_, 1);
    sqlite3_db_config(store.db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    bool ok = store.Validate(why, false) == Outcome::Ready && store.ReadRows(why, true) == Outcome::Ready;
    if (!ok && journal && why->find("readonly") != std::string::npos) {
        *why = "has an unfinished transaction in its -journal file, which the game settles when it next opens "
               "the save (reading it here would mean writing)";
    }
    // The caller prints the reason as one line; SQLite's integrity report has one per fault.
    if (!ok) *why = OneLine(*why);
    if (ok)
        for (const auto& [key, slot] : store.values_)
            if (slot.value.index() != 0) out.emplace_back(key, slot.value);
    if (ok && lastFrame) *lastFrame = store.committedFrame_;
    store.CloseConnection();
    store.values_.clear();
    return ok;
}

SqliteStore::Outcome SqliteStore::Load(std::string* why) {
    values_.clear();
    pending_.clear();
    liveKeys_ = 0;
    committedFrame_ = 0;

    // SQLite deletes a WAL it finds beside an empty database, and the WAL may be all that is left of one.
    if (SizeOf(path_) == 0 && SizeOf(path_ + "-wal") > 0) {
        *why = "has a write-ahead log but no database";
        return Outcome::Unreadable;
    }
    if (std::string header = HeaderProblem(path_); !header.empty()) {
        *why = std::move(header);
        return Outcome::Unreadable;
    }

    const int rc = sqlite3_open_v2(path_.c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        *why = std::string("cannot be opened (") + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)) + ")";
        CloseConnection();
        return Outcome::Failed;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Until the file is known to be ours, closing must leave it exactly as found, WAL included.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    Outcome outcome = Validate(why, true);
    if (outcome == Outcome::Ready) {
        outcome = ReadRows(why, false);
    }
    if (outcome == Outcome::Ready && !Configure(why)) {
        outcome = Outcome::Failed;
    }
    if (outcome != Outcome::Ready) {
        CloseConnection();
        values_.clear();
        liveKeys_ = 0;
    }
    return outcome;
}

SqliteStore::Outcome SqliteStore::Validate(std::string* why, bool mayCreate) {
    // Only damage to the content makes a file unreadable; anything else (permissions, another process
    // holding it, I/O) may pass, and moving a good file aside for it would hide the player's progress.
    auto problem = [&](int rc) {
        switch (rc & 0xff) {
        case SQLITE_NOTADB: *why = "is not an SQLite database"; return Outcome::Unreadable;
        case SQLITE_ERROR:
            // What SQLite says of a schema format newer than it knows (the header check sees most).
            if (std::strcmp(sqlite3_errmsg(db_), "unsupported file format") == 0) {
                *why = "has an unsupported file format";
                return Outcome::Unreadable;
            }
            *why = std::string("cannot be read (") + sqlite3_errmsg(db_) + ")";
            return Outcome::Failed;
        case SQLITE_CORRUPT:
            *why = std::string("is damaged (") + sqlite3_errmsg(db_) + ")";
            return Outcome::Unreadable;
        default: *why = std::string("cannot be read (") + sqlite3_errmsg(db_) + ")"; return Outcome::Failed;
        }
    };
    auto readInt = [&](const char* sql, int* out) {
        Query query(db_, sql);
        const int rc = query.Step();
        if (rc == SQLITE_ROW) {
            *out = sqlite3_column_int(*query, 0);
            return SQLITE_OK;
        }
        return rc;
    };

    int applicationId = 0;
    int version = 0;
    if (const int rc = readInt("PRAGMA application_id", &applicationId); rc != SQLITE_OK) {
        return problem(rc);
    }
    if (const int rc = readInt("PRAGMA user_version", &version); rc != SQLITE_OK) {
        return problem(rc);
    }
    std::vector<std::string> schema;
    {
        Query query(db_, "SELECT sql FROM sqlite_master");
        int rc;
        while ((rc = query.Step()) == SQLITE_ROW) {
            schema.push_back(Text(*query, 0));
        }
        if (rc != SQLITE_DONE) {
            return problem(rc);
        }
    }

    if (applicationId == 0 && version == 0 && schema.empty() && !mayCreate) {
        *why = "holds no progress store (an empty database)";
        return Outcome::Unreadable;
    }
    if (applicationId == 0 && version == 0 && schema.empty()) {
        // A new file, or one whose creation was cut short: one transaction makes it ours.
        const std::string create = "BEGIN IMMEDIATE; " + std::string(kCreateTable) +
                                   "; PRAGMA application_id = " + std::to_string(kApplicationId) +
                                   "; PRAGMA user_version = " + std::to_string(kFormatVersion) + "; COMMIT";
        if (const int rc = sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK) {
            const Outcome outcome = problem(rc);
            if (!sqlite3_get_autocommit(db_)) {
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            return outcome;
        }
        return Outcome::Ready;
    }
    if (applicationId != kApplicationId) {
        char id[16];
        std::snprintf(id, sizeof id, "0x%08x", static_cast<unsigned>(applicationId));
        *why = std::string("is not a progress store (application_id ") + id + ")";
        return Outcome::Unreadable;
    }
    if (version != kFormatVersion) {
        *why = "has format version " + std::to_string(version) + ", and this build reads version " +
               std::to_string(kFormatVersion);
        return Outcome::Unreadable;
    }
    if (schema.size() != 1 || schema[0] != kCreateTable) {
        *why = "does not hold the progress table";
        return Outcome::Unreadable;
    }

    Query check(db_, "PRAGMA quick_check");
    const int rc = check.Step();
    if (rc != SQLITE_ROW) {
        return problem(rc);
    }
    if (const std::string verdict = Text(*check, 0); verdict != "ok") {
        *why = "failed its integrity check (" + verdict + ")";
        return Outcome::Unreadable;
    }
    return Outcome::Ready;
}

SqliteStore::Outcome SqliteStore::ReadRows(std::string* why, bool keepInvalidText) {
    invalidText_.clear();
    Query rows(db_, "SELECT key, value FROM progress");
    int rc;
    while ((rc = rows.Step()) == SQLITE_ROW) {
        std::string key = Text(*rows, 0);
        if (key == kCommittedFrameKey) {
            // Only ever an integer the store wrote; anything else counts as no frame committed yet,
            // and the next commit numbers on from there.
            if (sqlite3_column_type(*rows, 1) == SQLITE_INTEGER)
                committedFrame_ = std::max<sqlite3_int64>(0, sqlite3_column_int64(*rows, 1));
            continue;
        }
        store_detail::Value value;
        switch (sqlite3_column_type(*rows, 1)) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 number = sqlite3_column_int64(*rows, 1);
            if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
                *why = "holds an integer too large for any value this store writes";
                return Outcome::Unreadable;
            }
            value = static_cast<int>(number);
            break;
        }
        case SQLITE_FLOAT: {
            // Beyond float range the conversion is undefined; the store writes only floats, so such a
            // REAL is damage, kept as the infinity of its sign for the reader to bound.
            const double real = sqlite3_column_double(*rows, 1);
            const float inf = std::numeric_limits<float>::infinity();
            value = std::fabs(real) <= static_cast<double>(std::numeric_limits<float>::max())
                        ? static_cast<float>(real)
                        : (real > 0 ? inf : -inf);
            break;
        }
        case SQLITE_TEXT: value = Text(*rows, 1); break;
        case SQLITE_NULL:
            // SQLite turns a bound NaN into NULL, and a NaN is the only float that comes back this way.
            value = std::numeric_limits<float>::quiet_NaN();
            break;
        default: *why = "holds a blob, which this store never writes"; return Outcome::Unreadable;
        }
        // A flipped byte in a text passes SQLite's checks; the game would show it, and a JSON dump fail on it.
        const std::string* text = std::get_if<std::string>(&value);
        if (!IsUtf8(key) || (text && !IsUtf8(*text))) {
            invalidText_.push_back(key);
            if (!keepInvalidText) {
                continue;
            }
        }
        values_.emplace_hint(values_.end(), std::move(key), Slot{std::move(value), false});
        ++liveKeys_;
    }
    if (rc != SQLITE_DONE) {
        if ((rc & 0xff) == SQLITE_CORRUPT) {
            *why = std::string("is damaged (") + sqlite3_errmsg(db_) + ")";
            return Outcome::Unreadable;
        }
        *why = std::string("cannot be read (") + sqlite3_errmsg(db_) + ")";
        return Outcome::Failed;
    }
    return Outcome::Ready;
}

bool SqliteStore::Configure(std::string* why) {
    {
        Query journal(db_, "PRAGMA journal_mode = WAL");
        if (journal.Step() != SQLITE_ROW || Text(*journal, 0) != "wal") {
            *why = std::string("cannot use a write-ahead log (") + sqlite3_errmsg(db_) + ")";
            return false;
        }
    }
    // A commit then writes the WAL without syncing it: a killed process loses nothing that was committed,
    // and the syncs happen in checkpoints, off the frame thread.
    if (sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *why = std::string("cannot be configured (") + sqlite3_errmsg(db_) + ")";
        return false;
    }
    // The checkpoint thread holds the WAL's locks for moments at a time; a frame that meets one waits
    // it out (at most a couple of milliseconds) rather than failing to save. A real hold on the
    // database by another writer still fails the commit, which then retries next frame.
    sqlite3_busy_timeout(db_, kFrameBusyMilliseconds);
    // Replaces SQLite's automatic checkpoint, which would run on this connection, on the frame thread.
    sqlite3_wal_hook(db_, &SqliteStore::OnWalCommit, this);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    const struct {
        sqlite3_stmt** stmt;
        std::string sql;
    } statements[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&delete_, "DELETE FROM progress WHERE key = ?"},
        {&frameUpsert_, "INSERT INTO progress(key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
    };
    for (const auto& statement : statements) {
        if (!Prepare(db_, statement.sql, statement.stmt, why)) {
            return false;
        }
    }
    std::string rows = "(?, ?)";
    for (sqlite3_stmt*& upsert : upserts_) {
        const std::string sql = "INSERT INTO progress(key, value) VALUES " + rows +
                                " ON CONFLICT(key) DO UPDATE SET value = excluded.value";
        if (!Prepare(db_, sql, &upsert, why)) {
            return false;
        }
        rows += ", " + rows;
    }
    return true;
}

void SqliteStore::CloseConnection() {
    for (sqlite3_stmt** stmt : {&begin_, &commit_, &rollback_, &delete_, &frameUpsert_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    for (sqlite3_stmt*& upsert : upserts_) {
        sqlite3_finalize(upsert);
        upsert = nullptr;
    }
    sqlite3_close(db_);
    db_ = nullptr;
}

bool SqliteStore::StartCheckpointer(std::string* why) {
    const int rc =
        sqlite3_open_v2(path_.c_str(), &checkpointDb_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A first read opens the WAL on this connection; a checkpoint before that would find nothing to do.
    if (rc != SQLITE_OK || sqlite3_exec(checkpointDb_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                                        nullptr) != SQLITE_OK) {
        *why = std::string("cannot be opened for checkpoints (") +
               (checkpointDb_ ? sqlite3_errmsg(checkpointDb_) : sqlite3_errstr(rc)) + ")";
        sqlite3_close(checkpointDb_);
        checkpointDb_ = nullptr;
        return false;
    }
    // Only the truncating checkpoint of Flush waits; the frame thread is blocked in Flush meanwhile.
    sqlite3_busy_timeout(checkpointDb_, 1000);
    lastRequest_ = std::chrono::steady_clock::now();
    try {
        checkpointer_ = std::thread(&SqliteStore::CheckpointLoop, this);
    } catch (const std::system_error& error) {
        *why = std::string("cannot start its checkpoint thread (") + error.what() + ")";
        sqlite3_close(checkpointDb_);
        checkpointDb_ = nullptr;
        return false;
    }
    return true;
}

void SqliteStore::StopCheckpointer() {
    if (checkpointer_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        checkpointer_.join();
    }
    sqlite3_close(checkpointDb_);
    checkpointDb_ = nullptr;
}

void SqliteStore::Close() {
    if (db_ == nullptr) {
        return;
    }
    Commit();
    StopCheckpointer();
    TakeCheckpointerError();
    // Leaves a database file that needs no WAL, so the store can be copied as a single file.
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK) {
        const std::string why = sqlite3_errmsg(db_);
        Log(&reportedCheckpointError_, why,
            "progress store: the final checkpoint of " + path_ + " failed (" + why + ")");
    }
    CloseConnection();
}

const store_detail::Value* SqliteStore::Find(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() || it->second.value.index() == 0 ? nullptr : &it->second.value;
}

std::vector<std::string> SqliteStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(liveKeys_);
    for (const auto& [key, slot] : values_)
        if (slot.value.index() != 0) keys.push_back(key);  // a deleted key waits as an empty slot
    return keys;
}

SqliteStore::Map::iterator SqliteStore::SlotFor(std::string_view key) {
    auto it = values_.lower_bound(key);
    if (it == values_.end() || it->first != key) {
        it = values_.emplace_hint(it, std::string(key), Slot{});
    }
    return it;
}

void SqliteStore::Changed(Map::iterator slot, bool wasLive) {
    if (!wasLive) {
        ++liveKeys_;
    }
    if (!slot->second.pending) {
        slot->second.pending = true;
        pending_.push_back(slot);
    }
}

bool SqliteStore::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

ProgressStore::Type SqliteStore::TypeOf(std::string_view key) const {
    const store_detail::Value* value = Find(key);
    return value ? store_detail::TypeOf(*value) : Type::None;
}

int SqliteStore::GetInt(std::string_view key, int defaultValue) const {
    return store_detail::IntOr(Find(key), defaultValue);
}

float SqliteStore::GetFloat(std::string_view key, float defaultValue) const {
    return store_detail::FloatOr(Find(key), defaultValue);
}

std::string SqliteStore::GetString(std::string_view key, std::string_view defaultValue) const {
    return store_detail::StringOr(Find(key), defaultValue);
}

void SqliteStore::SetInt(std::string_view key, int value) {
    if (Refused(key)) return;
    const Map::iterator slot = SlotFor(key);
    const bool wasLive = slot->second.value.index() != 0;
    if (store_detail::AssignInt(slot->second.value, value)) {
        Changed(slot, wasLive);
    }
}

void SqliteStore::SetFloat(std::string_view key, float value) {
    if (Refused(key)) return;
    const Map::iterator slot = SlotFor(key);
    const bool wasLive = slot->second.value.index() != 0;
    if (store_detail::AssignFloat(slot->second.value, value)) {
        Changed(slot, wasLive);
    }
}

void SqliteStore::SetString(std::string_view key, std::string_view value) {
    if (Refused(key)) return;
    const Map::iterator slot = SlotFor(key);
    const bool wasLive = slot->second.value.index() != 0;
    if (store_detail::AssignString(slot->second.value, value)) {
        Changed(slot, wasLive);
    }
}

bool SqliteStore::Refused(std::string_view key) {
    if (key != kCommittedFrameKey) return false;
    if (!refusalReported_) {
        const std::string line = "progress store: \"" + std::string(key) +
                                 "\" is the store's own row and cannot be written; give the value another key";
        if (log_) log_(line);
        else std::fprintf(stderr, "%s\n", line.c_str());
    }
    refusalReported_ = true;
    return true;
}

void SqliteStore::DeleteKey(std::string_view key) {
    if (Refused(key)) return;
    const auto it = values_.find(key);
    if (it == values_.end() || it->second.value.index() == 0) {
        return;
    }
    // The slot stays, empty, until a commit has deleted the row.
    it->second.value = std::monostate{};
    --liveKeys_;
    if (!it->second.pending) {
        it->second.pending = true;
        pending_.push_back(it);
    }
}

void SqliteStore::Commit() {
    TakeCheckpointerError();
    if (pending_.empty() || db_ == nullptr) {
        return;
    }
    std::string why;
    // Contention with the checkpoint thread that outlasts the busy handler, or a snapshot the
    // checkpoint moved under the transaction, gives BUSY: the transaction was rolled back whole, and
    // one more try at once succeeds.
    int code = SQLITE_OK;
    if (commitWatch_) commitWatch_(committedFrame_ + 1, false);
    bool written = WritePending(&why, &code);
    if (!written && (code & 0xff) == SQLITE_BUSY) {
        written = WritePending(&why, &code);
    }
    if (!written) {
        lastError_ = "progress store: could not save progress to " + path_ + " (" + why + "); keeping " +
                     std::to_string(pending_.size()) + " changes in memory and retrying every frame";
        Log(&reportedCommitError_, why, lastError_);
        return;
    }
    for (const Map::iterator slot : pending_) {
        if (slot->second.value.index() == 0) {
            values_.erase(slot);
        } else {
            slot->second.pending = false;
        }
    }
    pending_.clear();
    lastError_.clear();
    reportedCommitError_.clear();
    ++committedFrame_;
    if (commitWatch_) commitWatch_(committedFrame_, true);
}

bool SqliteStore::WritePending(std::string* why, int* code) {
    int rc = StepOnce(begin_);
    batch_.clear();
    for (auto it = pending_.begin(); rc == SQLITE_DONE && it != pending_.end(); ++it) {
        const auto& [key, slot] = **it;
        if (slot.value.index() != 0) {
            batch_.push_back(&**it);
            continue;
        }
        rc = BindKey(delete_, 1, key);
        if (rc == SQLITE_OK) {
            rc = StepOnce(delete_);
        }
    }
    // The rows go out in chunks of powers of two, largest first: at most one statement per bit of the count.
    for (std::size_t done = 0; rc == SQLITE_DONE && done < batch_.size();) {
        std::size_t size = std::size_t{1} << (upserts_.size() - 1);
        std::size_t level = upserts_.size() - 1;
        while (size > batch_.size() - done) {
            size >>= 1;
            --level;
        }
        sqlite3_stmt* upsert = upserts_[level];
        rc = SQLITE_OK;
        for (std::size_t row = 0; rc == SQLITE_OK && row < size; ++row) {
            const auto& [key, slot] = *batch_[done + row];
            const int index = static_cast<int>(2 * row + 1);
            rc = BindKey(upsert, index, key);
            if (rc == SQLITE_OK) {
                rc = BindValue(upsert, index + 1, slot.value);
            }
        }
        if (rc == SQLITE_OK) {
            rc = StepOnce(upsert);
        }
        done += size;
    }
    // The frame's number goes in the same transaction as its changes: the file never says a frame
    // is in that it does not hold.
    if (rc == SQLITE_DONE) {
        rc = sqlite3_bind_text(frameUpsert_, 1, kCommittedFrameKey.data(), static_cast<int>(kCommittedFrameKey.size()),
                               SQLITE_STATIC);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int64(frameUpsert_, 2, committedFrame_ + 1);
        if (rc == SQLITE_OK) rc = StepOnce(frameUpsert_);
    }
    if (rc == SQLITE_DONE) {
        rc = StepOnce(commit_);
    }
    if (rc == SQLITE_DONE) {
        return true;
    }
    *why = sqlite3_errmsg(db_);
    *code = sqlite3_extended_errcode(db_);
    if (!sqlite3_get_autocommit(db_)) {
        StepOnce(rollback_);
    }
    return false;
}

void SqliteStore::Log(std::string* reported, const std::string& why, const std::string& line) {
    if (*reported == why) {
        return;
    }
    *reported = why;
    if (log_) {
        log_(line);
    }
}

void SqliteStore::TakeCheckpointerError() {
    if (!checkpointErrorNew_.load(std::memory_order_acquire)) {
        return;
    }
    std::string error;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        checkpointErrorNew_.store(false, std::memory_order_relaxed);
        error = checkpointError_;
    }
    Log(&reportedCheckpointError_, error,
        "progress store: a checkpoint of " + path_ + " failed (" + error + ")");
}

int SqliteStore::OnWalCommit(void* self, sqlite3* /*db*/, const char* /*name*/, int frames) {
    static_cast<SqliteStore*>(self)->CountWalFrames(frames);
    return SQLITE_OK;
}

void SqliteStore::CountWalFrames(int frames) {
    // Fewer frames than last time means the WAL started over from its beginning.
    const int appended = frames > walFramesSeen_ ? frames - walFramesSeen_ : frames;
    walFramesSeen_ = frames;
    framesWritten_.fetch_add(static_cast<std::uint64_t>(appended), std::memory_order_relaxed);
    framesSinceRequest_ += appended;

    // Asking right after a commit gives the checkpoint the whole gap to the next frame's commit; one that
    // ends before it lets that commit restart the WAL from its beginning instead of growing it.
    const auto now = std::chrono::steady_clock::now();
    if (framesSinceRequest_ < options_.checkpointFrames && now - lastRequest_ < options_.checkpointInterval) {
        return;
    }
    framesSinceRequest_ = 0;
    lastRequest_ = now;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        checkpointDue_ = true;
    }
    wake_.notify_one();
}

void SqliteStore::CheckpointLoop() {
    std::uint64_t framesAtCheckpoint = framesWritten_.load(std::memory_order_relaxed);
    bool owed = false; // the last passive checkpoint was put off: the clock alone tries again
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        const bool asked = wake_.wait_for(lock, options_.checkpointInterval, [this] {
            return stop_ || checkpointDue_ || flushesRequested_ != flushesDone_;
        });
        if (stop_) {
            return;
        }
        const std::uint64_t flushTicket = flushesRequested_;
        const bool flush = flushTicket != flushesDone_;
        checkpointDue_ = false;
        const std::uint64_t written = framesWritten_.load(std::memory_order_relaxed);
        // Woken by the clock alone: worth it only for frames the game wrote and then went quiet.
        if (!asked && written == framesAtCheckpoint && !owed) {
            continue;
        }
        framesAtCheckpoint = written;
        lock.unlock();

        // Flush blocks the frame thread, so its checkpoint may hold the writer lock and empty the WAL.
        const int rc = sqlite3_wal_checkpoint_v2(
            checkpointDb_, nullptr, flush ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE, nullptr,
            nullptr);
        // A passive checkpoint that meets the frame's commit answers BUSY: nothing is wrong, the
        // frames it could not copy wait for the next one, which the next commit asks for.
        const bool later = rc == SQLITE_BUSY && !flush;
        const std::string error = rc == SQLITE_OK || later ? std::string() : sqlite3_errmsg(checkpointDb_);
        owed = later;
        checkpoints_.fetch_add(1, std::memory_order_relaxed);

        lock.lock();
        if (!error.empty()) {
            checkpointError_ = error;
            checkpointErrorNew_.store(true, std::memory_order_release);
        }
        if (flush) {
            flushesDone_ = flushTicket;
            flushed_.notify_all();
        }
    }
}

void SqliteStore::Flush() {
    Commit();
    if (checkpointer_.joinable()) {
        std::unique_lock<std::mutex> lock(mutex_);
        const std::uint64_t ticket = ++flushesRequested_;
        wake_.notify_one();
        flushed_.wait(lock, [&] { return flushesDone_ >= ticket; });
    }
    TakeCheckpointerError();
}

} // namespace engine
