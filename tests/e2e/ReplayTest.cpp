// The world's state hash, recordings and their replays, as a tester runs them from the command line.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunFactory.h"
#include "support/TempDir.h"

namespace {

using testing_support::FactoryResult;
using testing_support::RunFactory;
using testing_support::TempDir;

// The 16 hex digits of the run's "hash" line, or "" when there is none.
std::string HashOf(const FactoryResult& r) {
    // The matches point into r.out, which outlives them here; the digits are copied out by str().
    std::smatch m;
    // The phrase must begin a line, so "visible hash" is not mistaken for it, and exactly 16
    // digits must reach the line's end. Group 1 is only that line start, which is why the digits
    // are group 2.
    static const std::regex line("(^|\n)hash ([0-9a-f]{16})\n");
    return std::regex_search(r.out, m, line) ? m[2].str() : std::string();
}

// Works as HashOf does, on the line that sums up the save instead of the world; it also answers ""
// when the line is absent.
std::string SaveDigestOf(const FactoryResult& r) {
    std::smatch m;
    static const std::regex line("(^|\n)save digest ([0-9a-f]{16})\n");
    return std::regex_search(r.out, m, line) ? m[2].str() : std::string();
}

// Built on the source directory, so the scripts are found whatever directory the tests are started
// from.
std::string Script(const std::string& name) { return std::string(FACTORY_SOURCE_DIR) + "/tests/e2e/data/" + name; }

// The line ends are dropped, and a file that cannot be opened gives no lines at all; check the
// size before using back().
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The inverse of Lines: each line gets its newline back, the last one included, so an edited
// recording keeps one entry per line.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

}  // namespace

TEST(WorldHash, TheSameRunHashesAlikeAndOtherInputDoesNot) {
    TempDir dir;
    // The stick is pushed up at frame 1 and let go at frame 40; the rest of the run has no further
    // input.
    dir.Write("walk.jsonl", "{\"frame\": 1, \"joystick\": [0.0, 1.0]}\n{\"frame\": 40, \"joystick\": [0.0, 0.0]}\n");
    // Seed, length and a fresh start are the same for all three runs, and each has its own save
    // file, so none can begin from what another left behind.
    const std::string run = "--headless --quiet --hash --fresh --seconds 3 --seed 7 --save ";
    const FactoryResult first = RunFactory(run + dir.File("a.db"));
    const FactoryResult second = RunFactory(run + dir.File("b.db"));
    const FactoryResult walked = RunFactory(run + dir.File("c.db") + " --input " + dir.File("walk.jsonl"));
    ASSERT_EQ(first.status, 0) << first.out;
    ASSERT_EQ(walked.status, 0) << walked.out;
    // Two runs without a hash line would both give "" and compare equal.
    ASSERT_NE(HashOf(first), "") << first.out;
    EXPECT_EQ(HashOf(first), HashOf(second));
    EXPECT_NE(HashOf(first), HashOf(walked)) << "the player walked a second: the world is not the same";
}

// The length is kept as text because it is pasted straight into the command line.
struct RecordedRun {
    const char* name;
    const char* script;  // null: the autopilot plays
    const char* seconds;
};

// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// bytes of the struct.
void PrintTo(const RecordedRun& r, std::ostream* os) { *os << r.name; }

class Replay : public ::testing::TestWithParam<RecordedRun> {};

// The run is recorded from scripted input or the autopilot's play; the replay, on another file and without the script,
// must end with the recording's save and world, and say so.
TEST_P(Replay, ReachesTheRecordingsFinalSaveAndHash) {
    TempDir dir;
    const RecordedRun& run = GetParam();
    // A null script must be tested before Script is called, since a std::string cannot be made
    // from a null pointer.
    const std::string player = run.script ? " --input " + Script(run.script) : std::string(" --autoplay");
    const FactoryResult recorded =
        RunFactory(std::string("--headless --quiet --fresh --seed 11 --seconds ") + run.seconds + player + " --save " +
                   dir.File("recorded.db") + " --record " + dir.File("run.jsonl"));
    ASSERT_EQ(recorded.status, 0) << recorded.out;
    ASSERT_NE(HashOf(recorded), "") << recorded.out;
    // As with the hash, an absent digest on both sides would otherwise pass as a match.
    ASSERT_NE(SaveDigestOf(recorded), "") << recorded.out;
    const std::vector<std::string> lines = Lines(dir.File("run.jsonl"));
    // At least a header, one frame line and the end; this also makes the use of back() below
    // valid.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines.back().find("\"hash\":\"" + HashOf(recorded) + "\""), std::string::npos) << lines.back();

    // No seed, length or input is given: the recording has to supply them, and the new save file
    // starts without the recorded run's results.
    const FactoryResult replayed = RunFactory("--replay " + dir.File("run.jsonl") + " --save " + dir.File("replayed.db"));
    ASSERT_EQ(replayed.status, 0) << replayed.out;
    EXPECT_EQ(HashOf(replayed), HashOf(recorded));
    EXPECT_EQ(SaveDigestOf(replayed), SaveDigestOf(recorded));
    EXPECT_NE(replayed.out.find("replay matches the recording"), std::string::npos) << replayed.out;
    // The save files themselves hold the same keys and values.
    EXPECT_EQ(RunFactory("--dump-save " + dir.File("replayed.db")).out,
              RunFactory("--dump-save " + dir.File("recorded.db")).out);
}

// The lambda turns each name into the end of the test's name, as in
// Scripts/Replay.ReachesTheRecordingsFinalSaveAndHash/ProductionRound, so names must be unique and
// hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Scripts, Replay,
                         ::testing::Values(RecordedRun{"UpgradeDeskClicks", "workshop_desk.jsonl", "7"},
                                           RecordedRun{"ProductionRound", "workshop_run.jsonl", "28"},
                                           RecordedRun{"AutopilotMinute", nullptr, "60"}),
                         [](const ::testing::TestParamInfo<RecordedRun>& info) { return std::string(info.param.name); });

TEST(ReplayRefusal, ASaveOtherThanTheRecordingsStartIsRefusedAndLeftAlone) {
    TempDir dir;
    // A save that has been played for a while: the starting money is in it.
    ASSERT_EQ(RunFactory("--headless --quiet --seconds 3 --save " + dir.File("played.db")).status, 0);
    // Without --fresh the recording begins from the played save, which ties it to that starting
    // state.
    const FactoryResult recorded = RunFactory("--headless --quiet --seconds 2 --save " + dir.File("played.db") +
                                              " --record " + dir.File("run.jsonl"));
    ASSERT_EQ(recorded.status, 0) << recorded.out;
    // A new save is not the one the recording began from.
    ASSERT_EQ(RunFactory("--headless --quiet --fresh --frames 1 --save " + dir.File("other.db")).status, 0);
    // Taken before the refused replay, to show afterwards that its keys and values are untouched.
    const std::string before = RunFactory("--dump-save " + dir.File("other.db")).out;
    const FactoryResult refused = RunFactory("--replay " + dir.File("run.jsonl") + " --save " + dir.File("other.db"));
    // Status 2 means refused before playing; a replay that plays but ends differently gives 3, as
    // the next test expects.
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_NE(refused.out.find("is not the one the recording"), std::string::npos) << refused.out;
    EXPECT_EQ(refused.out.find("scene 0 loaded"), std::string::npos) << "nothing was played: " << refused.out;
    EXPECT_EQ(RunFactory("--dump-save " + dir.File("other.db")).out, before);

    // Without a save to play on, and with options a recording decides, the command line is refused.
    EXPECT_NE(RunFactory("--replay " + dir.File("run.jsonl")).out.find("--replay needs --save FILE"), std::string::npos);
    // The seed comes from the recording, so giving another one is an error even beside a valid
    // --save.
    const FactoryResult seeded =
        RunFactory("--replay " + dir.File("run.jsonl") + " --seed 2 --save " + dir.File("played.db"));
    EXPECT_NE(seeded.status, 0);
    EXPECT_NE(seeded.out.find("--seed cannot be combined with --replay"), std::string::npos) << seeded.out;
}

TEST(ReplayRefusal, AnAlteredRecordingIsCaughtAtTheEnd) {
    TempDir dir;
    const FactoryResult recorded =
        RunFactory("--headless --quiet --fresh --seconds 4 --input " + Script("workshop_desk.jsonl") + " --save " +
                   dir.File("a.db") + " --record " + dir.File("run.jsonl"));
    ASSERT_EQ(recorded.status, 0) << recorded.out;
    std::vector<std::string> lines = Lines(dir.File("run.jsonl"));
    // The first walk goes down; make it go up.
    bool altered = false;
    // The flag limits the change to the first match, so the later input stays as recorded.
    for (auto& line : lines)
        if (const auto at = line.find("\"joystick\":[0.0,-1.0]"); !altered && at != std::string::npos) {
            // 21 is the length of the text searched for: 10 for the quoted key, 1 for the colon
            // and 10 for [0.0,-1.0]. Change the pattern and this number together.
            line.replace(at, 21, "\"joystick\":[0.0,1.0]");
            altered = true;
        }
    // If the recording's number format changed, nothing would be replaced and the replay would
    // rightly match; this stops the test with the real reason.
    ASSERT_TRUE(altered) << Joined(lines);
    dir.Write("altered.jsonl", Joined(lines));
    const FactoryResult replayed = RunFactory("--replay " + dir.File("altered.jsonl") + " --save " + dir.File("b.db"));
    // The altered file is still a valid recording, so it is played to the end and only the
    // comparison there fails.
    EXPECT_EQ(replayed.status, 3) << replayed.out;
    EXPECT_NE(replayed.out.find("the replay did not reach what the recording did: hash"), std::string::npos)
        << replayed.out;
}

// One case: the line to put into a good recording, where it goes, and the complaint expected for
// it.
struct BrokenRecording {
    const char* name;
    int line;  // the line to change (1: the first)
    const char* text;
    const char* message;
};

void PrintTo(const BrokenRecording& c, std::ostream* os) { *os << c.name; }

class BrokenRecordingTest : public ::testing::TestWithParam<BrokenRecording> {};

TEST_P(BrokenRecordingTest, IsRefusedNamingItsLine) {
    TempDir dir;
    ASSERT_EQ(RunFactory("--headless --quiet --fresh --frames 30 --input " + Script("workshop_desk.jsonl") +
                         " --save " + dir.File("a.db") + " --record " + dir.File("run.jsonl"))
                  .status,
              0);
    std::vector<std::string> lines = Lines(dir.File("run.jsonl"));
    // Thirty frames give a single frame line, so a line is not written for every frame. The cases
    // count on this layout: 1 is the header, 2 the frame, 3 the end.
    ASSERT_EQ(lines.size(), 3u) << "a header, frame 1 and the end: " << Joined(lines);
    const BrokenRecording& c = GetParam();
    if (c.line > static_cast<int>(lines.size())) lines.push_back(c.text);
    else lines[static_cast<std::size_t>(c.line - 1)] = c.text;
    dir.Write("broken.jsonl", Joined(lines));
    const FactoryResult r = RunFactory("--replay " + dir.File("broken.jsonl") + " --save " + dir.File("b.db"));
    EXPECT_EQ(r.status, 2) << r.out;
    // The complaint must carry file and line as well as the reason, for example "broken.jsonl:4:
    // nothing may follow".
    EXPECT_NE(r.out.find("broken.jsonl:" + std::to_string(c.line) + ": " + c.message), std::string::npos) << r.out;
}

// The raw strings keep the JSON free of escapes. The misspelt key also leaves the real one absent,
// and it is the unknown key that must be reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenRecordingTest,
    ::testing::Values(
        BrokenRecording{"NotARecording", 1, R"({"frame": 1, "joystick": [0, 1]})", "not a recording"},
        BrokenRecording{"BadStartDigest", 1,
                        R"({"recording":1,"seed":1,"scenes":"scenes.json","sceneList":[],"frameTime":0.0166,"fresh":true,"save":"xyz"})",
                        "\"save\" is a digest of 16 hex digits"},
        BrokenRecording{"ZeroFrameTime", 1,
                        R"({"recording":1,"seed":1,"scenes":"scenes.json","sceneList":[],"frameTime":0,"fresh":true,"save":"0000000000000000"})",
                        "\"frameTime\" is the seconds of one frame"},
        BrokenRecording{"UnknownKey", 2,
                        R"({"frame":1,"joystik":[0,0],"pointer":{"down":false,"pressed":false,"released":false,"position":[0,0]},"screen":[540,960]})",
                        "unknown key \"joystik\""},
        BrokenRecording{"JoystickOutOfRange", 2,
                        R"({"frame":1,"joystick":[0,3],"pointer":{"down":false,"pressed":false,"released":false,"position":[0,0]},"screen":[540,960]})",
                        "\"joystick\" is two numbers from -1 to 1"},
        BrokenRecording{"PointerWithoutFlag", 2,
                        R"({"frame":1,"joystick":[0,0],"pointer":{"down":false,"released":false,"position":[0,0]},"screen":[540,960]})",
                        "\"pointer\" needs \"pressed\""},
        BrokenRecording{"NotJson", 2, R"({"frame":1,)", "not valid JSON"},
        BrokenRecording{"LineAfterTheEnd", 4,
                        R"({"frame":40,"joystick":[0,0],"pointer":{"down":false,"pressed":false,"released":false,"position":[0,0]},"screen":[540,960]})",
                        "nothing may follow the \"end\" line"}),
    [](const ::testing::TestParamInfo<BrokenRecording>& info) { return std::string(info.param.name); });

// A plain test without a parameter; the parameterised ones run under Scripts/Replay, so the shared
// name does not clash.
TEST(Replay, ARecordingCutShortPlaysUpToItsLastFrameAndSaysSo) {
    TempDir dir;
    ASSERT_EQ(RunFactory("--headless --quiet --fresh --seconds 8 --input " + Script("workshop_desk.jsonl") + " --save " +
                         dir.File("a.db") + " --record " + dir.File("run.jsonl"))
                  .status,
              0);
    std::vector<std::string> lines = Lines(dir.File("run.jsonl"));
    // Makes sure that the line removed next is the end line; 8 seconds at 60 frames each are its
    // 480.
    ASSERT_NE(lines.back().find("\"end\":480"), std::string::npos) << lines.back();
    lines.pop_back();  // as if the run had been killed
    const std::string last = lines.back();
    // The 9 skips {"frame": at the start of the line, and the number runs to the first comma: in
    // {"frame":412, the comma is at 12, which leaves 3 characters, 412.
    const std::string lastFrame = last.substr(9, last.find(',') - 9);
    dir.Write("cut.jsonl", Joined(lines));
    const FactoryResult r = RunFactory("--replay " + dir.File("cut.jsonl") + " --save " + dir.File("b.db"));
    // With no end line there is no final hash to compare, so stopping at the last recorded frame
    // counts as success and is only reported.
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("has no end line"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("stopped after " + lastFrame + " frames"), std::string::npos) << lastFrame << "\n" << r.out;
    EXPECT_NE(HashOf(r), "");
}
