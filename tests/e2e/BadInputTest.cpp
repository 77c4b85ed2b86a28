// The game executable given bad scripted input, bad paths and bad saves: each case once aborted,
// overflowed or started without a word.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store/SqliteStore.h"
#include "support/RunFactory.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Result = testing_support::FactoryResult;
using testing_support::TempDir;

// Runs the executable once. State passes between runs only through the files named in the
// arguments, which lets a test prepare or spoil a save first and then look at what the run made of
// it.
Result Factory(const std::string& args) { return testing_support::RunFactory(args); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Binary mode keeps every byte as stored, so two results can be compared exactly. A file that
// cannot be opened gives an empty string.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Replaces the whole content. The temporary stream is destroyed at the end of the statement, so
// the bytes are flushed and the file closed before the next run opens it.
void SetBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

TEST(FactoryBadInput, InputFilesAreReadWhollyOrRefusedWithTheirLine) {
    TempDir dir;
    fs::create_directories(dir.File("input-dir"));
    // The numbers sit just past a limit. 9223372036854775808 is 2^63, one more than a 64-bit long
    // holds. 1e309 is beyond a double, so parsing itself fails, and it stands on the second line
    // to show that lines are counted. 1e39 fits a double but not a float, so it parses and is
    // refused by the range check instead.
    const struct {
        const char* name;
        std::string lines;  // empty: the input is the directory
        std::string message;
    } cases[] = {
        {"misspelled key", "{\"frame\": 1, \"joystik\": [0, 1]}\n", "input.jsonl:1: unknown key \"joystik\""},
        {"frame beyond a long", "{\"frame\": 9223372036854775808, \"joystick\": [0, 1]}\n",
         "input.jsonl:1: \"frame\" is at most 9223372036854775807, got 9223372036854775808"},
        {"number overflowing a double", "{\"frame\": 2, \"joystick\": [0, 0]}\n{\"frame\": 1, \"joystick\": [1e309, 0]}\n",
         "input.jsonl:2: not valid JSON: [json.exception.out_of_range.406] number overflow"},
        {"number beyond a float", "{\"frame\": 1, \"joystick\": [1e39, 0]}\n",
         "input.jsonl:1: \"joystick\" is [horizontal, vertical], two numbers from -1 to 1"},
        {"runaway nesting", "{\"frame\": 1, \"click\": " + std::string(20000, '[') + std::string(20000, ']') + "}\n",
         "input.jsonl:1: not valid JSON: arrays and objects nested deeper than"},
        {"a directory", "", "input-dir: it is a directory (the input file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The directory is the default input; a case with lines overwrites the one input.jsonl and
        // uses that, so nothing of the previous case remains in it.
        std::string input = dir.File("input-dir");
        if (!c.lines.empty()) {
            dir.Write("input.jsonl", c.lines);
            input = dir.File("input.jsonl");
        }
        const Result r = Factory("--headless --frames 2 --quiet --input " + input + " --save " + dir.File("p.db"));
        // The failure text is cut to 2000 characters because the nesting case alone has an input
        // line of 40000 brackets, which a message may quote.
        EXPECT_EQ(r.status, 2) << r.out.substr(0, 2000);
        EXPECT_TRUE(Has(r.out, c.message)) << r.out.substr(0, 2000);
    }

    // A joystick beyond -1..1 is used clamped, and said so.
    dir.Write("input.jsonl", "{\"frame\": 1, \"joystick\": [5, -0.5]}\n");
    // The message quotes the values as read. Only the 5 is out of range and becomes 1; -0.5 stays.
    // Unlike the 1e39 above, such a value does not stop the run.
    const Result r = Factory("--headless --frames 2 --quiet --input " + dir.File("input.jsonl") + " --save " + dir.File("p.db"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "factory: input: line 1: joystick [5,-0.5] clamped to [-1, 1]")) << r.out;
}

// Numbers on the command line were converted loosely: "nan" seconds, a seed of "-1" and a frame
// count beyond a long were accepted, and the run never ended.
TEST(FactoryBadInput, CommandLineNumbersAreReadWhollyAndInRange) {
    // Each row is a way for a loose conversion to let a value through: "nan" and "inf" are numbers
    // to strtod, which also reads "0x10" as 16. 1e300 is finite but above the 1e15 limit, and
    // 18446744073709551616 is 2^64, one more than the largest seed.
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"--seconds nan", "--seconds: expected a number of seconds above 0 and at most 1e15, got \"nan\""},
        {"--seconds inf", "--seconds: expected a number of seconds"},
        {"--seconds 1e300", "--seconds: expected a number of seconds"},
        {"--seconds 0", "--seconds: expected a number of seconds"},
        {"--seconds 0x10", "--seconds: expected a number of seconds"},
        {"--frames 99999999999999999999", "--frames: expected a whole number of frames from 1 to 9223372036854775807"},
        {"--frames 0", "--frames: expected a whole number of frames"},
        {"--frames 1.5", "--frames: expected a whole number of frames"},
        {"--frames -3", "--frames: expected a whole number of frames"},
        {"--seed -1", "--seed: expected a whole number from 0 to 18446744073709551615, got \"-1\""},
        {"--seed 18446744073709551616", "--seed: expected a whole number"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Factory(std::string("--headless --quiet ") + c.args + " --save " + dir.File("p.db"));
        EXPECT_NE(r.status, 0) << r.out;
        EXPECT_TRUE(Has(r.out, c.message)) << r.out;
        // The cases share one directory, so a save created by any of them would fail this check in
        // every later case too.
        EXPECT_FALSE(fs::exists(dir.File("p.db"))) << "refused before anything is opened";
    }
    // The accepted edge: 2^64 - 1 is the largest seed, and --frames and --seconds may be given
    // together. It comes after the loop because this run may create p.db, which the loop requires
    // to be absent.
    const Result r = Factory("--headless --quiet --frames 2 --seconds 0.5 --seed 18446744073709551615 --save " +
                             dir.File("p.db"));
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST(FactoryBadInput, DirectoriesNamedAsDataFilesStopTheStartWithTheirName) {
    TempDir dir;
    fs::create_directories(dir.File("data/scenes"));
    // Names are resolved against the data folder, so "." is that folder itself and "scenes" the
    // folder inside it. Both must be reported, not just the first.
    dir.Write("data/scenes.json", R"({"scenes": [".", "scenes"]})");
    Result r = Factory("--headless --frames 2 --data " + dir.File("data") + " --save " + dir.File("p.db"));
    // Faulty data ends the start with 1, while a faulty input file ends it with 2.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(Has(r.out, ".: /: cannot open " + dir.File("data") + "/.: it is a directory")) << r.out;
    EXPECT_TRUE(Has(r.out, "scenes: /: cannot open " + dir.File("data") + "/scenes: it is a directory")) << r.out;

    // The same refusal when the directory is given straight to --scenes, with no scene list naming
    // it.
    r = Factory("--headless --frames 2 --scenes " + dir.File("data/scenes") + " --save " + dir.File("p.db"));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(Has(r.out, "it is a directory")) << r.out;
}

// A save of an unsupported schema format stopped every start (exit 1) and was never moved aside;
// a one-byte save was replaced by a new store without a word.
TEST(FactoryBadInput, SavesSQLiteCannotReadAreMovedAsideWithOneLine) {
    // Each row damages a save in its own way and names the reason that both --dump-save and the
    // game must give. The lambdas capture nothing, which lets them convert to the plain function
    // pointer.
    const struct {
        const char* name;
        void (*spoil)(const std::string& save);
        const char* reason;
    } cases[] = {
        {"unsupported schema format",
         [](const std::string& save) {
             std::string bytes = Bytes(save);
             // An SQLite header takes the first 100 bytes, so offsets 44 to 47 written below are
             // sure to exist. A failed ASSERT returns from this lambda only, not from the test.
             ASSERT_GT(bytes.size(), 100u);
             // The schema format is a big-endian 32-bit number at offset 44. The bytes 0, 0, 0, 5
             // make it 5, one above the highest format SQLite knows, and the rest of the file
             // stays intact.
             bytes[44] = bytes[45] = bytes[46] = '\0';
             bytes[47] = 5;
             SetBytes(save, bytes);
         },
         "has an unsupported schema format (5 in its header)"},
        {"one byte", [](const std::string& save) { SetBytes(save, "x"); }, "is not an SQLite database (1 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory for each case, so a file moved aside by one cannot be taken for the result
        // of another.
        TempDir dir;
        const std::string save = dir.File("progress.db");
        // Makes a real save first, since the schema case edits the header of an existing database.
        ASSERT_EQ(Factory("--headless --frames 2 --quiet --save " + save).status, 0);
        c.spoil(save);
        // The dump has to come before the next game run: that run moves the spoiled file away, and
        // afterwards the path holds a new save with nothing to report.
        const std::string dump = Factory("--dump-save " + save).out;
        EXPECT_TRUE(Has(dump, c.reason)) << dump;
        EXPECT_FALSE(Has(dump, "readonly")) << dump;
        const Result r = Factory("--headless --frames 2 --quiet --save " + save);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(Has(r.out, c.reason)) << r.out;
        // The name is matched only up to the dash, as the rest of the suffix is not known here.
        EXPECT_TRUE(Has(r.out, "moved it to " + save + ".unreadable-")) << r.out;
        EXPECT_EQ(Factory("--dump-save " + save).status, 0) << "a new save took its place";
    }
}

// --dump-save aborted on text that is not UTF-8 (type_error.316), and left a -shm and a -wal beside
// the save it only read; the game started on such a save without a word.
TEST(FactoryBadInput, DumpSaveReadsOnlyAndShowsTextThatIsNotUtf8) {
    TempDir dir;
    const std::string save = dir.File("progress.db");
    {
        std::string message;
        auto store = engine::SqliteStore::Open(save, &message);
        ASSERT_NE(store, nullptr) << message;
        // The byte 0xFF never occurs in valid UTF-8, so this one character is enough to make the
        // text invalid.
        store->SetString("Name", "\xFF");
        store->SetInt("Score", 12);
    }
    // Taken once the block above has let go of the store and before anything else opens the file,
    // so a difference found later comes from the dump.
    const std::string before = Bytes(save);
    const Result dump = Factory("--dump-save " + save);
    ASSERT_EQ(dump.status, 0) << dump.out;
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character, which stands in for the one
    // bad byte.
    EXPECT_TRUE(Has(dump.out, "\"Name\": {\n    \"type\": \"string\",\n    \"value\": \"\xEF\xBF\xBD\"")) << dump.out;
    EXPECT_TRUE(Has(dump.out, "factory: key \"Name\" holds text that is not valid UTF-8")) << dump.out;
    // The unreadable text must not cost the other keys: the score stored beside it is still shown.
    EXPECT_TRUE(Has(dump.out, "\"value\": 12")) << dump.out;
    // The names SQLite gives its write-ahead log, shared-memory index and rollback journal.
    // Opening a database for writing could leave them behind.
    for (const char* companion : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(save + companion)) << companion << " left beside a save that was only read";
    EXPECT_EQ(Bytes(save), before);

    // The game accepts the same save and starts, but says how many keys are affected and names
    // them, even with --quiet.
    const Result run = Factory("--headless --frames 2 --quiet --save " + save);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(Has(run.out, "holds text that is not valid UTF-8 in 1 key(s) (\"Name\")")) << run.out;
}

// Extreme numbers in a save overflowed the arithmetic done with them (UBSan): the level label's + 1,
// the carry capacity's base + bonus, a machine's 2 × capacity level; a NaN speed bonus froze the
// player. Each is bounded on read with one line naming the key, the value read and the value used.
TEST(FactoryBadInput, ExtremeSavedNumbersAreBoundedOnReadWithOneLineEach) {
    TempDir dir;
    // The level decides the scene: an even one replays the loader, so the factory's readers get a
    // save of their own.
    const std::string levels = dir.File("levels.db");
    const std::string workshop = dir.File("workshop.db");
    {
        std::string message;
        auto store = engine::SqliteStore::Open(levels, &message);
        ASSERT_NE(store, nullptr) << message;
        // INT_MAX is the value for which the label's + 1 would overflow. The score takes the other
        // end, INT_MIN, so that the lower bound is tried as well.
        store->SetInt("Level", std::numeric_limits<int>::max());
        store->SetInt("LoopCount", std::numeric_limits<int>::max());
        store->SetInt("Score", std::numeric_limits<int>::min());
        store = engine::SqliteStore::Open(workshop, &message);
        ASSERT_NE(store, nullptr) << message;
        store->SetInt("caruretildi", 1);  // a car was built: the upgrade stations are open
        store->SetInt("maxCollected", std::numeric_limits<int>::max());
        store->SetInt("maxCollectedLevelEnginePress", std::numeric_limits<int>::min());
        // Infinity and NaN need separate handling: infinity can be cut to the upper bound, 5, but
        // NaN compares false with every limit, so a plain clamp may let it pass. The expected line
        // shows 0 used for it.
        store->SetFloat("upgSpeedEnginePress", std::numeric_limits<float>::infinity());
        store->SetFloat("speedUpgrade", std::numeric_limits<float>::quiet_NaN());
    }
    // Every expected line holds the key, the value read and the value used. For the first save, a
    // level of 2147483647 becomes 1000000, and the label, which shows one more, reads 1000001.
    const struct {
        std::string save;
        std::vector<std::string> lines;
        std::string shown;
    } cases[] = {
        {levels,
         {"save: \"Level\" holds 2147483647, outside what the game reaches; using 1000000",
          "save: \"LoopCount\" holds 2147483647, outside what the game reaches; using 1000000",
          "save: \"Score\" holds -2147483648, outside what the game reaches; using -1000000"},
         "level label: Level 1000001"},
        {workshop,
         {"save: \"maxCollected\" holds 2147483647, outside what the game reaches; using 100",
          "save: \"maxCollectedLevelEnginePress\" holds -2147483648, outside what the game reaches; using 0",
          "save: \"upgSpeedEnginePress\" holds inf, outside what the game reaches; using 5",
          "save: \"speedUpgrade\" holds nan, outside what the game reaches; using 0"},
         "scene 1 loaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.save);
        const Result r = Factory("--headless --seconds 5 --save " + c.save);
        ASSERT_EQ(r.status, 0) << r.out;
        for (const std::string& line : c.lines) {
            // Counted instead of merely searched for, because a line repeated each time the key is
            // read would also be wrong.
            std::size_t n = 0;
            for (std::size_t at = r.out.find(line); at != std::string::npos; at = r.out.find(line, at + 1)) ++n;
            EXPECT_EQ(n, 1u) << line << "\n" << r.out;
        }
        EXPECT_TRUE(Has(r.out, c.shown)) << r.out;
    }
    // The bounded level is what the save holds after the run: 1000000 in place of the 2147483647
    // put there above.
    const std::string dump = Factory("--dump-save " + levels).out;
    EXPECT_TRUE(Has(dump, "\"Level\": {\n    \"type\": \"int\",\n    \"value\": 1000000")) << dump;
}
