// Starts the game on broken saves and checks that it starts every time: it moves a file it cannot
// read aside with one line naming the new place, or bounds an absurd value with one line, and never
// crashes, hangs or trips a sanitizer.
//
// The files are made from a save the game itself wrote, each broken in one seeded way: truncated,
// random bytes, bytes flipped, another schema, values of another type, absurd numbers, NaN and
// infinite floats, huge or invalid text.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/SqliteStore.h"

namespace {

namespace fs = std::filesystem;

// Settings from the command line, filled by `Parse`. With 50 cases, each of the ten kinds of
// damage in `Make` comes up five times. The seed drives both the damage and, with the case's index
// added, the game's own `--seed`.
struct Args {
    std::string factory;
    std::string baseInput;  // scripted play that makes the save the broken files start from; empty: the autopilot
    // Empty means a new temporary directory, which `main` removes once all cases pass, unless
    // `keep` is set. A directory named here is left in place.
    std::string dir;
    int count = 50;
    std::uint64_t seed = 1;
    int jobs = 2;
    long frames = 300;
    int timeoutSeconds = 120;
    bool keep = false;
};

// What the game must say about a file, on its standard error.
enum class Expect {
    MovedAside,  // one line: the file was moved aside, naming where; nothing else
    Notice,      // one line about `key`: bounded, or of another type; nothing else
    BadText,     // one line: text that is not UTF-8 is ignored; nothing else
    Quiet,       // nothing at all
    IfRead,      // a notice about `key` or nothing: the game reads some keys only once the player
                 // gets somewhere (an upgrade station appears), which a short run may not reach
    AnyOne,      // a flipped byte may do any of the above, but at most one line per key or file
};

// One broken save and the verdict it must get. `Make` fills it in, `Start` runs the game on `path`
// and `Check` holds the output against `expect`. `key` stays empty unless the case comes from one
// of the `Absurd` tables.
struct Case {
    std::string name;
    Expect expect = Expect::Quiet;
    std::string key;
    fs::path path;
};

// A file that cannot be opened reads as an empty string, so a missing game log looks to `Check`
// like a game that said nothing.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Opens the database, creating it if there is none, which the wrong-schema cases rely on. `sql`
// may hold several statements separated by semicolons. On failure `error` gets SQLite's message.
bool Sql(const fs::path& path, const std::string& sql, std::string* error) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    char* message = nullptr;
    ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    // Copied before the two calls below: `message` is memory that `sqlite3_free` releases, and the
    // text of `sqlite3_errmsg` belongs to the handle. The handle is closed even after a failed
    // open, since SQLite may still have allocated it.
    if (!ok) *error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    sqlite3_close(db);
    return ok;
}

// Makes an SQL text literal by doubling each single quote: it's becomes 'it''s'.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// A row of the progress table set to an SQL value, inserted if absent.
std::string SetRow(const std::string& key, const std::string& sqlValue) {
    // The key is quoted but the value is pasted in as SQL, so that callers can pass NULL, a blob
    // literal or a call such as `printf(...)` for SQLite to evaluate. Text values must bring their
    // own quotes.
    return "INSERT INTO progress(key, value) VALUES (" + Quoted(key) + ", " + sqlValue +
           ") ON CONFLICT(key) DO UPDATE SET value = excluded.value";
}

constexpr const char* kTable = "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* kStamp = "PRAGMA application_id = 1179669063; PRAGMA user_version = 1;";  // "FPRG", format 1

// One row to plant in the save and what the game must say about it. The out-of-range, non-finite
// and wrong-type tables share this form, and `fromTable` in `Make` draws from them.
struct Absurd {
    const char* key;
    const char* value;  // SQL
    Expect expect;
};

// Numbers outside what the game reaches, and some at the edge that it does reach (quiet).
const Absurd kAbsurd[] = {
    {"Score", "2147483647", Expect::Quiet},
    {"Score", "-2147483648", Expect::Notice},
    {"Level", "-5", Expect::Notice},
    {"Level", "2147483647", Expect::Notice},
    {"LoopCount", "-1", Expect::Notice},
    {"TutorialStep", "1000000", Expect::Notice},
    {"TutorialStep", "-2147483648", Expect::Notice},
    {"PrizeSpriteOrder", "-7", Expect::Notice},
    {"PrizeSpritePercentage", "1e30", Expect::Notice},
    {"speedUpgrade", "-3.5", Expect::Notice},
    {"rail2mfb", "1000000000", Expect::Notice},  // a remaining price above the price
    {"BodyPressmfb", "-5", Expect::Notice},
    {"CarsSold", "-1", Expect::Notice},
    {"MilestonesReached", "1000", Expect::Notice},
    {"maxCollected", "2147483647", Expect::Notice},
    // Workers start with no carry bonus of their own: the first frame writes 0 over it, unread.
    {"maxCollectedAI", "2147483647", Expect::IfRead},
    {"maxCollectedLevel", "-1", Expect::IfRead},
    {"upgradeSpeed", "1e30", Expect::IfRead},
    {"maxCollectedLevelEnginePress", "-4", Expect::IfRead},
    {"upgSpeedEnginePress", "2147483647", Expect::IfRead},
};

// 9e999 is too large for a double, so SQLite reads it as infinity.
const Absurd kNonFinite[] = {
    {"PrizeSpritePercentage", "NULL", Expect::Notice},  // the store keeps a NaN as NULL
    {"PrizeSpritePercentage", "9e999", Expect::Notice},
    {"speedUpgrade", "NULL", Expect::Notice},
    {"speedUpgrade", "-9e999", Expect::Notice},
    {"upgSpeedEnginePress", "9e999", Expect::IfRead},
};

// The form of the literal sets its type in SQLite: 1.5 and 2.0 are reals, 3 is an integer and
// quoted words are text. So 2.0 is wrong for a whole-number key although its value is whole, and 3
// is wrong for a float.
const Absurd kWrongType[] = {
    {"Score", "'lots'", Expect::Notice},
    {"Level", "1.5", Expect::Notice},
    {"TutorialStep", "'two'", Expect::Notice},
    {"PrizeSpritePercentage", "'half'", Expect::Notice},
    {"speedUpgrade", "3", Expect::Notice},
    {"rail3mfb", "'cheap'", Expect::Notice},
    {"maxCollectedAI", "2.0", Expect::IfRead},
    {"upgSpeedEnginePress", "'fast'", Expect::IfRead},
};

// Builds case `index` under `dir` from the game's own save `base`. False with `error` if it could
// not be made (a fault of this program, not of the game).
bool Make(const fs::path& base, const fs::path& dir, int index, std::uint64_t seed, Case& c, std::string* error) {
    // Each case has its own generator, so it comes out the same whatever `--count` is and
    // whichever cases precede it. Seed 1 and index 7 give 1000010. Unsigned arithmetic wraps on a
    // huge seed, which does no harm.
    std::mt19937_64 random(seed * 1000003u + static_cast<std::uint64_t>(index));
    // A number from 0 to n - 1. `n` must be above 0, as it is the divisor.
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const fs::path folder = dir / ("case-" + std::to_string(index));
    fs::create_directories(folder);
    c.path = folder / "progress.db";
    const std::string original = ReadAll(base);
    auto fromBase = [&] {
        // Copies the main database file alone, so the base save must be complete in it, with
        // nothing pending in a journal beside it. `main` waits for the game that writes it to end
        // before any case is made.
        fs::copy_file(base, c.path, fs::copy_options::overwrite_existing);
    };
    auto sql = [&](const std::string& text) { return Sql(c.path, text, error); };
    // Draws one row of a table and plants it in a copy of the base save. The name is set before
    // the SQL runs, so that `main` can say which case could not be made.
    auto fromTable = [&](const Absurd* table, std::size_t size, const char* what) {
        const Absurd& a = table[pick(size)];
        c.name = std::string(what) + " " + a.key + " = " + a.value;
        c.expect = a.expect;
        c.key = a.key;
        fromBase();
        return sql(SetRow(a.key, a.value));
    };

    // The index alone picks the kind of damage, so any ten cases in a row cover all kinds: case 23
    // is of kind 3, flipped bytes. The seed picks the details within a kind.
    switch (index % 10) {
    case 0: {
        // From 1 to size - 1, so the file is neither empty nor whole. With 8192 bytes,
        // `pick(8191)` gives 0 to 8190 and `at` is 1 to 8191. SQLite takes an empty file for a new
        // database, which would not be a broken save.
        const std::size_t at = 1 + pick(original.size() - 1);
        c.name = "truncated at " + std::to_string(at) + " of " + std::to_string(original.size()) + " bytes";
        c.expect = Expect::MovedAside;
        WriteAll(c.path, original.substr(0, at));
        return true;
    }
    case 1: {
        std::string bytes(1 + pick(20000), '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        c.name = std::to_string(bytes.size()) + " random bytes";
        c.expect = Expect::MovedAside;
        WriteAll(c.path, bytes);
        return true;
    }
    case 2: {
        std::string bytes = original;
        // The first 100 bytes are SQLite's file header. Keeping them lets the file pass for a
        // database, so the damage is met only when the pages are read.
        for (std::size_t i = 100; i < bytes.size(); ++i) bytes[i] = static_cast<char>(random());
        c.name = "an SQLite header over random pages";
        c.expect = Expect::MovedAside;
        WriteAll(c.path, bytes);
        return true;
    }
    case 3: {
        std::string bytes = original;
        const int flips = 1 + static_cast<int>(pick(8));
        c.name = std::to_string(flips) + " flipped byte(s) at";
        for (int i = 0; i < flips; ++i) {
            const std::size_t at = pick(bytes.size());
            // The mask is 1 to 255, never 0, so each flip changes the byte it hits. Two flips can
            // land on the same byte, even undoing each other, which `AnyOne` allows for by
            // accepting silence.
            bytes[at] = static_cast<char>(bytes[at] ^ static_cast<char>(1 + pick(255)));
            c.name += " " + std::to_string(at);
        }
        // The damage can hit the header, a page's structure, a stored value or unused space, so
        // the outcome cannot be foretold. `Check` then only limits how much the game says.
        c.expect = Expect::AnyOne;
        WriteAll(c.path, bytes);
        return true;
    }
    case 4: {
        static const struct {
            const char* name;
            const char* sql;
        } schemas[] = {
            {"another application's database", "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1);"},
            {"another table", "CREATE TABLE other(key TEXT PRIMARY KEY, value);"},
            {"a typed value column", "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, value INTEGER) WITHOUT ROWID;"},
            {"an extra column", "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, value, extra) WITHOUT ROWID;"},
            {"an extra table", "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID; CREATE TABLE more(x);"},
            {"a newer format version", "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID; PRAGMA user_version = 2;"},
        };
        const auto& schema = schemas[pick(std::size(schemas))];
        c.name = std::string("wrong schema: ") + schema.name;
        c.expect = Expect::MovedAside;
        // Compares the 19 characters of "another application". That schema alone goes without the
        // stamp, so it is refused as a foreign file, while the others carry the right application
        // id and must be refused for what follows it.
        const bool ours = std::strncmp(schema.name, "another application", 19) != 0;
        return sql(std::string(ours ? kStamp : "") + schema.sql);
    }
    case 5: {
        // Unlike the absurd numbers, these two condemn the whole file instead of drawing a notice.
        // 4294967296 is 2 to the power 32: its low 32 bits are all zero, so a reader that cut it
        // short would take it for a score of 0.
        const bool blob = pick(2) == 0;
        c.name = blob ? "a blob value" : "an integer beyond 32 bits";
        c.expect = Expect::MovedAside;
        fromBase();
        return sql(SetRow("Score", blob ? "x'00ff'" : "4294967296"));
    }
    case 6: return fromTable(kWrongType, std::size(kWrongType), "wrong type:");
    case 7: return fromTable(kAbsurd, std::size(kAbsurd), "absurd value:");
    case 8: return fromTable(kNonFinite, std::size(kNonFinite), "non-finite float:");
    default: {
        fromBase();
        switch (pick(4)) {
        case 0:
            c.name = "a 4 MB text value";
            c.expect = Expect::Quiet;
            // SQLite's `printf` repeats the character to the given length, which makes the
            // 4,000,000-character value inside the database and keeps the statement short.
            return sql(SetRow("TutorialIsCompleted", "printf('%.*c', 4000000, 'x')"));
        case 1:
            c.name = "a 1 MB key";
            c.expect = Expect::Quiet;
            return sql("INSERT INTO progress VALUES (printf('%.*c', 1000000, 'k'), 1)");
        case 2:
            c.name = "a text value that is not UTF-8";
            c.expect = Expect::BadText;
            // The cast keeps the blob's bytes as text without checking them. In UTF-8, c3 must be
            // followed by a continuation byte, and 28 is not one.
            return sql(SetRow("TutorialIsCompleted", "CAST(x'54c328' AS TEXT)"));
        default:
            c.name = "a key that is not UTF-8";
            c.expect = Expect::BadText;
            // The byte ff cannot occur in UTF-8 at all. A plain insert will do, as the key is a
            // new one.
            return sql("INSERT INTO progress VALUES (CAST(x'53636fff7265' AS TEXT), 3)");
        }
    }
    }
}

// A game in progress. `index` points into `cases` in `main`, and `started` comes from the steady
// clock, so a change of the system time cannot pass for a hang.
struct Running {
    pid_t pid;
    std::size_t index;
    std::chrono::steady_clock::time_point started;
};

// Starts the game on a case and returns its pid, or -1 if the fork failed. Only the parent
// returns: the child either becomes the game or exits.
pid_t Start(const Args& args, const Case& c, const fs::path& output, std::uint64_t seed) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Both output streams go to one file, emptied first, so that `Check` sees every line the game
    // wrote in this run and none from an earlier one.
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
        close(out);
    }
    std::vector<std::string> text = {args.factory, "--headless", "--quiet", "--save", c.path.string(),
                                     "--frames", std::to_string(args.frames), "--seed", std::to_string(seed)};
    std::vector<char*> argv;
    // The pointers lead into the strings of `text`, so `text` must not change between here and
    // `execv`.
    for (auto& t : text) argv.push_back(t.data());
    argv.push_back(nullptr);
    execv(args.factory.c_str(), argv.data());
    // Reached only if `execv` failed. `_exit` skips flushing the stdio buffers copied from the
    // parent, which would otherwise print their contents twice. `Check` reports the non-zero
    // status as a failure.
    _exit(127);
}

// Splits at newlines and keeps a last line that has none. Empty lines inside the text are kept as
// empty strings, but a final newline adds no extra one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// `rfind` with position 0 can match only at the start, so the rest of the line is not searched.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Empty when the game's output and the file it left are what `c` expects; otherwise what is wrong.
std::string Check(const Case& c, int status, bool hung, const std::string& output) {
    // Tested first, because the status of a hung game only shows the SIGKILL that `main` sent it.
    if (hung) return "the game did not end (a hang)";
    // Looked for before the status, to name the real cause when a sanitizer ends the game. It also
    // catches undefined-behaviour reports, after which a program may run on and exit with 0.
    if (output.find("Sanitizer") != std::string::npos || output.find("runtime error:") != std::string::npos)
        return "a sanitizer report";
    // The number reported is the raw wait status, not the exit code: exit code 1 shows as 256 and
    // 127 as 32512, while death by signal 11 shows as 11, or 139 with a core dump.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the game ended with status " + std::to_string(status);

    int moved = 0, notices = 0, badText = 0;
    std::vector<std::string> noticeKeys;
    std::string movedTo;
    for (const std::string& line : Lines(output)) {
        const std::string store = "progress store: " + c.path.string() + " ";
        if (StartsWith(line, store) && line.find("; moved it to ") != std::string::npos) {
            ++moved;
            // 14 is the length of "; moved it to ". The new place runs from there to the next
            // space, or to the end of the line if there is none.
            const std::size_t at = line.find("; moved it to ") + 14;
            movedTo = line.substr(at, line.find(' ', at) - at);
        } else if (StartsWith(line, store) && line.find("not valid UTF-8") != std::string::npos) {
            ++badText;
        } else if (StartsWith(line, "save: \"")) {
            ++notices;
            // 7 is the length of the opening `save: "`. In a line starting `save: "Level"` the
            // closing quote is at 12, so the key is the 5 characters from 7.
            const std::string key = line.substr(7, line.find('"', 7) - 7);
            for (const std::string& seen : noticeKeys)
                if (seen == key) return "two notices about \"" + key + "\"";
            noticeKeys.push_back(key);
            // Only these two expectations come with a known key. A notice in a flipped-byte case
            // may name any key, but a repeated key has already failed above, whatever was
            // expected.
            if ((c.expect == Expect::Notice || c.expect == Expect::IfRead) && key != c.key)
                return "a notice about another key: " + line;
        } else if (!line.empty()) {
            // Anything else the game prints fails the case, so a new message in the game needs a
            // branch here, even a harmless one.
            return "an unexpected line: " + line;
        }
    }
    // The line alone is not enough: the file must stand where it says, beside the save and under
    // its name. More than one move is left to the switch, where each expectation refuses it.
    if (moved == 1 && (!StartsWith(movedTo, c.path.string() + ".unreadable-") || !fs::exists(movedTo)))
        return "the line names " + movedTo + ", where no moved file is";
    switch (c.expect) {
    case Expect::MovedAside:
        if (moved != 1 || notices + badText != 0) return "expected one line moving the file aside";
        break;
    case Expect::Notice:
        if (notices != 1 || moved + badText != 0) return "expected one notice about \"" + c.key + "\"";
        break;
    case Expect::BadText:
        if (badText != 1 || moved + notices != 0) return "expected one line about text that is not UTF-8";
        break;
    case Expect::Quiet:
        if (moved + notices + badText != 0) return "expected no line";
        break;
    case Expect::IfRead:
        if (notices > 1 || moved + badText != 0) return "expected at most one notice about \"" + c.key + "\"";
        break;
    case Expect::AnyOne:
        // Notices about several keys pass, also together with one line of bad text. A move must
        // stand alone.
        if (moved > 1 || badText > 1 || (moved == 1 && notices + badText != 0))
            return "more than one line about the file";
        break;
    }
    // Whatever it found, the game leaves a save it can read.
    std::vector<std::pair<std::string, engine::store_detail::Value>> entries;
    std::string why;
    // Reads the save's own path, not the file moved aside, so after a move the game must have put
    // a new readable save in its place.
    if (!engine::SqliteStore::ReadFile(c.path.string(), entries, &why, nullptr))
        return "the save the game left cannot be read: it " + why;
    return {};
}

// Every flag but `--keep` takes the next argument as its value. An unknown flag or a missing value
// makes it return false, and `main` prints the usage.
bool Parse(int argc, char** argv, Args& args) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--keep") {
            args.keep = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (flag == "--factory") args.factory = value;
        else if (flag == "--base-input") args.baseInput = value;
        else if (flag == "--dir") args.dir = value;
        else if (flag == "--count") args.count = std::atoi(value.c_str());
        else if (flag == "--seed") args.seed = std::strtoull(value.c_str(), nullptr, 10);
        else if (flag == "--jobs") args.jobs = std::atoi(value.c_str());
        else if (flag == "--frames") args.frames = std::atol(value.c_str());
        else if (flag == "--timeout") args.timeoutSeconds = std::atoi(value.c_str());
        else return false;
    }
    // `atoi` and `atol` give 0 for text that is not a number, so `--count abc` is refused here as
    // well. With no jobs allowed, the loop in `main` would start nothing and never end.
    return !args.factory.empty() && args.count > 0 && args.jobs > 0 && args.frames > 0;
}

}  // namespace

// Exits with 0 if every case passed, 1 if the game failed any, and 2 if this program could not do
// its own part, such as making a case or forking.
int main(int argc, char** argv) {
    Args args;
    if (!Parse(argc, argv, args)) {
        std::fprintf(stderr, "usage: corrupt_saves --factory PATH [--base-input FILE] [--count N] [--seed S] "
                             "[--jobs J] [--frames N] [--timeout SECONDS] [--dir D] [--keep]\n");
        return 2;
    }
    std::string dir = args.dir;
    if (dir.empty()) {
        std::string pattern = (fs::temp_directory_path() / "corrupt-saves-XXXXXX").string();
        // `mkdtemp` writes the chosen name over the X's in place, so it needs the string's own
        // writable buffer, and `pattern` holds the real path afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("corrupt_saves: mkdtemp");
            return 2;
        }
        dir = pattern;
    }
    fs::create_directories(dir);

    // The save every broken file starts from, written by the game.
    const fs::path base = fs::path(dir) / "base.db";
    const std::string play = args.baseInput.empty() ? std::string("--autoplay") : "--input " + args.baseInput;
    // Runs through the shell for the sake of the redirection. The base game plays 600 frames
    // whatever `--frames` says, as that flag is for the runs on broken saves.
    const std::string baseCommand = args.factory + " --headless --quiet --fresh --save " + base.string() +
                                    " --frames 600 " + play + " > " + dir + "/base.log 2>&1";
    // The second test catches a game that ends with 0 but has written no save.
    if (std::system(baseCommand.c_str()) != 0 || !fs::exists(base)) {
        std::fprintf(stderr, "corrupt_saves: the game could not make the base save (%s)\n", baseCommand.c_str());
        return 2;
    }

    // Sized once and not grown later, so references to its elements stay valid while games run.
    std::vector<Case> cases(static_cast<std::size_t>(args.count));
    for (int i = 0; i < args.count; ++i) {
        std::string error;
        // All cases are made before the first game starts, so giving up here leaves no child
        // process behind.
        if (!Make(base, dir, i, args.seed, cases[static_cast<std::size_t>(i)], &error)) {
            std::fprintf(stderr, "corrupt_saves: cannot make case %d (%s): %s\n", i,
                         cases[static_cast<std::size_t>(i)].name.c_str(), error.c_str());
            return 2;
        }
    }

    int failures = 0;
    std::vector<Running> running;
    std::size_t next = 0;
    // Judges a game that has ended. It must be called after `waitpid` has collected the child,
    // when the log can no longer grow.
    auto finish = [&](const Running& r, int status, bool hung) {
        const Case& c = cases[r.index];
        const fs::path output = c.path.parent_path() / "game.log";
        const std::string problem = Check(c, status, hung, ReadAll(output));
        if (!problem.empty()) {
            ++failures;
            std::fprintf(stderr, "corrupt_saves: case %zu (%s): %s\n  output: %s\n", r.index, c.name.c_str(),
                         problem.c_str(), output.c_str());
        }
    };
    // Runs until every case has been started and every game collected. Each pass fills the free
    // slots up to `--jobs`, then polls the running games in turn.
    while (next < cases.size() || !running.empty()) {
        while (next < cases.size() && static_cast<int>(running.size()) < args.jobs) {
            const Case& c = cases[next];
            const pid_t pid = Start(args, c, c.path.parent_path() / "game.log", args.seed + next);
            if (pid < 0) {
                std::perror("corrupt_saves: fork");
                return 2;
            }
            running.push_back({pid, next, std::chrono::steady_clock::now()});
            ++next;
        }
        bool reaped = false;
        // No step in the loop header: erasing an entry moves the next one to position `i`, and
        // stepping as well would skip it.
        for (std::size_t i = 0; i < running.size();) {
            int status = 0;
            // With `WNOHANG` the call returns at once, giving 0 while the game still runs, so one
            // slow game does not hold up the others.
            const pid_t done = waitpid(running[i].pid, &status, WNOHANG);
            // Wall time only tells a hang from a slow start; no result depends on it otherwise.
            const bool hung = done == 0 && std::chrono::steady_clock::now() - running[i].started >
                                               std::chrono::seconds(args.timeoutSeconds);
            if (hung) {
                kill(running[i].pid, SIGKILL);
                // This wait blocks, but only until the kill takes effect. Without it the child
                // would remain as a zombie.
                waitpid(running[i].pid, &status, 0);
            }
            if (done == running[i].pid || hung) {
                // Comes before the erase, since it is handed a reference to the entry about to go.
                finish(running[i], status, hung);
                running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
                reaped = true;
            } else {
                ++i;
            }
        }
        // Sleeps only when no game ended in this pass, so a freed slot is filled at once and
        // waiting does not keep a processor busy.
        if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::printf("corrupt saves: %d files, %d failure(s)\n", args.count, failures);
    std::error_code ec;
    // Removes only a directory this program made itself, and keeps it after a failure so that the
    // broken saves and logs can be examined. With `ec`, a removal that fails does not throw or
    // alter the exit code.
    if (failures == 0 && !args.keep && args.dir.empty()) fs::remove_all(dir, ec);
    else std::printf("corrupt saves: the files are in %s\n", dir.c_str());
    return failures == 0 ? 0 : 1;
}
