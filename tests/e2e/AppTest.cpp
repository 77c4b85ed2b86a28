// Whole-game runs of the factory executable, as a player's machine would start it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/RunFactory.h"
#include "support/TempDir.h"

namespace {

using Result = testing_support::FactoryResult;

// Each call is a separate run of the executable, so whatever one run leaves for the next goes
// through the files named in its arguments. Tests chain runs by passing the same save path and
// judge them by exit status and printed text.
Result Factory(const std::string& args) { return testing_support::RunFactory(args); }

// Moves on by one character after each hit, so overlapping matches count too: "aa" is found twice
// in "aaa".
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(FactoryApp, FirstRunGrantsTheStartingMoneyAndASecondRunResumes) {
    testing_support::TempDir dir;
    const std::string save = dir.File("save/progress.db");
    Result first = Factory("--headless --seconds 4 --save " + save);
    // The later steps read the save this run leaves behind, so a failed run ends the test here.
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_NE(first.out.find("scene 1 loaded"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("money: 90"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("loading finished"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("level label: Level 2"), std::string::npos) << first.out;

    Result dump = Factory("--dump-save " + save);
    ASSERT_EQ(dump.status, 0) << dump.out;
    // The text searched for spans the dump's line breaks and two-space indent, which ties the 90
    // to "Score" and not to some other key.
    EXPECT_NE(dump.out.find("\"Score\": {\n    \"type\": \"int\",\n    \"value\": 90"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("\"baslangicpara\""), std::string::npos);
    // A missing "Level" makes find return npos, the largest size_t, and fails the comparison. A
    // missing "Score" would pass it, but the check of its value above catches that.
    EXPECT_LT(dump.out.find("\"Level\""), dump.out.find("\"Score\"")) << "keys sorted";

    Result second = Factory("--headless --seconds 4 --save " + save);
    ASSERT_EQ(second.status, 0) << second.out;
    // The resumed balance is printed once. A second grant would add another 90 to it, and 90 + 90
    // is the 180 ruled out next.
    EXPECT_EQ(Count(second.out, "money: 90"), 1) << "shown once on start, nothing granted: " << second.out;
    EXPECT_EQ(second.out.find("money: 180"), std::string::npos);
}

TEST(FactoryApp, UnreadableSaveIsMovedAsideWithOneMessage) {
    testing_support::TempDir dir;
    dir.Write("progress.db", "this is not a database, just some bytes of a damaged file");
    Result r = Factory("--headless --frames 10 --save " + dir.File("progress.db"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Count(r.out, "moved"), 1) << r.out;
    int asideFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 is a starts-with test. SQLite's -wal and -shm companions can carry
        // the same prefix, and counting them would push the total above one.
        if (name.rfind("progress.db.unreadable", 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos) {
            ++asideFiles;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            EXPECT_NE(text.str().find("damaged file"), std::string::npos) << "the old bytes are kept";
            EXPECT_NE(r.out.find(name), std::string::npos) << "the message names the new place";
        }
    }
    // Checked after the loop because the checks inside it never run when no file matches.
    EXPECT_EQ(asideFiles, 1);
    // Exit status 0 from --dump-save shows that the old path now holds a readable save; a file
    // that is not one gives 2.
    EXPECT_EQ(Factory("--dump-save " + dir.File("progress.db")).status, 0) << "a fresh save took its place";
}

TEST(FactoryApp, DumpSaveRefusesWhatIsNotASaveFile) {
    testing_support::TempDir dir;
    dir.Write("notes.txt", "hello");
    Result r = Factory("--dump-save " + dir.File("notes.txt"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("is not a save file"), std::string::npos) << r.out;
    // A path that does not exist ends with the same status as a file of the wrong kind.
    EXPECT_EQ(Factory("--dump-save " + dir.File("missing.db")).status, 2);
}

TEST(FactoryApp, BrokenDataStopsTheStartWithEveryProblem) {
    testing_support::TempDir dir;
    // Two scenes with one fault each: the loader has to go on after a.json for the fault in b.json
    // to be reported as well.
    dir.Write("scenes.json", R"({"scenes": ["a.json", "b.json"]})");
    dir.Write("a.json", R"({"objects": [{"name": "A", "components": [{"type": "NoSuchThing"}]}]})");
    dir.Write("b.json", R"({"objects": [{"name": "B", "position": [1, 2]}]})");
    Result r = Factory("--headless --frames 5 --data " + dir.Path() + " --save " + dir.File("p.db"));
    EXPECT_NE(r.status, 0);
    // The location is a path into the JSON with indexes from 0: the first component of the first
    // object.
    EXPECT_NE(r.out.find("a.json: /objects/0/components/0/type: unknown component type \"NoSuchThing\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("b.json: /objects/0/position: expected an array of 3 numbers"), std::string::npos) << r.out;
}

TEST(FactoryApp, FreshStartsWithAnEmptySaveAndSeedsReplay) {
    testing_support::TempDir dir;
    const std::string save = dir.File("p.db");
    // This run puts the grant into the save. Without it the next run would show 90 even if --fresh
    // did nothing.
    ASSERT_EQ(Factory("--headless --seconds 4 --save " + save).status, 0);
    Result fresh = Factory("--headless --seconds 4 --fresh --save " + save);
    EXPECT_NE(fresh.out.find("money: 90"), std::string::npos) << "granted again after --fresh: " << fresh.out;

    const std::string a = dir.File("a.json"), b = dir.File("b.json");
    // Both runs share one save path, so each needs --fresh; otherwise the second would resume from
    // what the first had stored, and the dumps could differ for that reason alone.
    ASSERT_EQ(Factory("--headless --frames 200 --fresh --seed 5 --quiet --save " + save + " --dump-world " + a).status, 0);
    ASSERT_EQ(Factory("--headless --frames 200 --fresh --seed 5 --quiet --save " + save + " --dump-world " + b).status, 0);
    std::ifstream fa(a), fb(b);
    std::stringstream ta, tb;
    ta << fa.rdbuf();
    tb << fb.rdbuf();
    // Two missing or empty dumps would compare equal, so the content is checked before the
    // comparison.
    EXPECT_FALSE(ta.str().empty());
    EXPECT_EQ(ta.str(), tb.str()) << "the same seed replays the same run";
    EXPECT_NE(ta.str().find("\"path\": \"UIManager/Canvas/MoneyPanel/MoneyText\""), std::string::npos);
}

TEST(FactoryApp, BadInputFileIsRefusedWithItsLine) {
    testing_support::TempDir dir;
    // The first line is valid and the second has a string as its frame, so the reported line must
    // be 2, counted from 1.
    dir.Write("input.jsonl", "{\"frame\": 3, \"joystick\": [0, 1]}\n{\"frame\": \"x\"}\n");
    Result r = Factory("--headless --frames 5 --input " + dir.File("input.jsonl") + " --save " + dir.File("p.db"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("input.jsonl:2:"), std::string::npos) << r.out;
}

TEST(FactoryApp, ScriptedClicksReachOnlyActiveInteractableButtons) {
    testing_support::TempDir dir;
    // The sound button is live from the first frame; a click on a path without a button is
    // reported and changes nothing.
    dir.Write("input.jsonl", "{\"frame\": 5, \"click\": \"UIManager/Canvas/SoundButton\"}\n"
                             "{\"frame\": 6, \"click\": \"UIManager/Canvas/NoSuchButton\"}\n");
    const std::string save = dir.File("p.db");
    Result r = Factory("--headless --frames 20 --input " + dir.File("input.jsonl") + " --save " + save);
    // A click that finds no button is only reported and the run still ends with 0, unlike a
    // malformed input line, which ends it with 2.
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("no active, interactable button at \"UIManager/Canvas/NoSuchButton\""), std::string::npos)
        << r.out;
    Result dump = Factory("--dump-save " + save);
    // Read from the save after the run has ended, so the clicks are judged by what was stored. The
    // click on the missing path, one frame after the real one, must leave this value alone.
    EXPECT_NE(dump.out.find("\"Sound\": {\n    \"type\": \"int\",\n    \"value\": 0"), std::string::npos) << dump.out;
}
