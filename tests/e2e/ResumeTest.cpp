// Save, quit and load change nothing a player sees: a run stopped at a rest and started again from
// its save, with the rest of the same input, ends where the unbroken run ends.
//
// The input is the assembly run's (tests/e2e/data/assembly_car.jsonl: the three machines bought
// with the 90 of a fresh save, the player back at the start by frame 1080, then a whole car built
// and painted) with a rest of ten seconds more before the building: every event from frame 1100
// on comes 600 frames later, which keeps the trucks' 10 s and the rail's 2 s rounds where the
// script expects them. The run is stopped at frame 1200, in the middle of the rest: nothing in
// flight, the player standing at the start with nothing on the back, the piles full, the cars
// waiting at their places. Frame 1200 is a whole number of the trucks' and rail's rounds after
// the start, so the rounds of the resumed run (which start again with its scene) fall on the same
// frames as the unbroken run's.
//
// The comparison is the visible hash (--hash-visible, engine::HashVisibleWorld): the full hash
// of everything that is switched on, floats to a 4096th. Right after the load the two differ (the
// loading screen is up, the trucks bring the piles again, the rail makes its cars again); by the
// end of the rest they agree, and from then on at every point compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/store/SqliteStore.h"
#include "support/RunFactory.h"
#include "support/TempDir.h"

namespace {

using nlohmann::json;
using testing_support::FactoryResult;
using testing_support::RunFactory;
using testing_support::TempDir;

constexpr long kRestShift = 600;  // frames added to every event from kBuildingStart on
constexpr long kBuildingStart = 1100;
constexpr long kStop = 1200;          // where the first part of the broken run ends
constexpr long kSettled = 1800;       // past the rest: the player has walked 100 frames
constexpr long kCarPainted = 5666 + kRestShift;  // the car painted and rolled on

std::string VisibleHashOf(const FactoryResult& r) {
    std::smatch m;
    static const std::regex line("(^|\n)visible hash ([0-9a-f]{16})\n");
    return std::regex_search(r.out, m, line) ? m[2].str() : std::string();
}

// The assembly run with the rest, and the part of it after `stop` as the resumed run receives it:
// its frames counted from the load, beginning with the joystick as it was held at `stop`.
void WriteScripts(const TempDir& dir, long stop) {
    std::ifstream in(std::string(FACTORY_SOURCE_DIR) + "/tests/e2e/data/assembly_car.jsonl");
    std::string whole;
    std::string rest;
    json held = {{"frame", 1}, {"joystick", {0, 0}}};
    bool restBegun = false;
    for (std::string line; std::getline(in, line);) {
        json e = json::parse(line);
        long frame = e["frame"].get<long>();
        if (frame >= kBuildingStart) frame += kRestShift;
        e["frame"] = frame;
        whole += e.dump() + "\n";
        if (frame <= stop) {
            if (e.contains("joystick")) held["joystick"] = e["joystick"];
            continue;
        }
        if (!restBegun) {
            rest += held.dump() + "\n";
            restBegun = true;
        }
        e["frame"] = frame - stop;
        rest += e.dump() + "\n";
    }
    dir.Write("whole.jsonl", whole);
    dir.Write("rest.jsonl", rest);
}

std::string Headless(const std::string& args) { return "--headless --quiet --seed 11 --hash-visible " + args; }

struct Runs {
    FactoryResult unbroken;
    FactoryResult resumed;
    std::string unbrokenSave;
    std::string resumedSave;
};

class Resume : public ::testing::Test {
protected:
    void SetUp() override {
        WriteScripts(dir, kStop);
        const FactoryResult stopped = RunFactory(Headless("--fresh --frames " + std::to_string(kStop) + " --input " +
                                                     dir.File("whole.jsonl") + " --save " + dir.File("stop.db")));
        ASSERT_EQ(stopped.status, 0) << stopped.out;
    }

    // The unbroken run to `end`, and the stopped one resumed on a copy of its save to the same
    // frame; `alter` changes the copy first.
    Runs RunBoth(long end, const std::string& name, void (*alter)(engine::SqliteStore&) = nullptr) {
        Runs r;
        r.unbrokenSave = dir.File(name + "-unbroken.db");
        r.resumedSave = dir.File(name + "-resumed.db");
        std::filesystem::copy_file(dir.File("stop.db"), r.resumedSave);
        if (alter) {
            std::string message;
            auto store = engine::SqliteStore::Open(r.resumedSave, &message);
            EXPECT_TRUE(store) << message;
            if (store) {
                alter(*store);
                store->Close();
            }
        }
        r.unbroken = RunFactory(Headless("--fresh --frames " + std::to_string(end) + " --input " + dir.File("whole.jsonl") +
                                    " --save " + r.unbrokenSave));
        r.resumed = RunFactory(Headless("--frames " + std::to_string(end - kStop) + " --input " + dir.File("rest.jsonl") +
                                   " --save " + r.resumedSave));
        EXPECT_EQ(r.unbroken.status, 0) << r.unbroken.out;
        EXPECT_EQ(r.resumed.status, 0) << r.resumed.out;
        EXPECT_NE(VisibleHashOf(r.unbroken), "") << r.unbroken.out;
        return r;
    }

    TempDir dir;
};

json SaveOf(const std::string& path) { return json::parse(RunFactory("--dump-save " + path).out, nullptr, false); }

json WorldOf(const std::string& path) {
    std::ifstream in(path);
    return json::parse(in, nullptr, false);
}

// The component `type` of the object at `path` in a world dump, or null.
const json* ComponentOf(const json& world, const std::string& path, const std::string& type) {
    if (!world.contains("objects")) return nullptr;
    for (const json& o : world["objects"])
        if (o["path"] == path)
            for (const json& c : o["components"])
                if (c["type"] == type) return &c;
    return nullptr;
}

// What the player owns on the floor, as a dump shows it: the money, the carried items by name,
// and each machine's two piles by count.
json Belongings(const json& world) {
    json b;
    if (const json* game = ComponentOf(world, "UIManager", "UIManager")) b["money"] = (*game)["state"]["score"];
    if (const json* stack = ComponentOf(world, "Player", "PlayerStackController")) {
        json names = json::array();
        for (const json& item : (*stack)["state"]["stackedMaterials"]) {
            const std::string path = item.is_string() ? item.get<std::string>() : std::string("null");
            names.push_back(path.substr(path.rfind('/') + 1));
        }
        b["carried"] = names;
    }
    // Where the parts lying loose on the floor are, to the millimetre: the machines' output piles.
    json loose = json::array();
    for (const json& o : world["objects"]) {
        const std::string path = o["path"];
        if (path != "EnginePart" && path != "BodyPanel" && path != "GlassPart" && path != "Tire") continue;
        json at = json::array();
        for (const json& v : o["position"]) at.push_back(std::lround(v.get<double>() * 1000.0));
        loose.push_back(json{{"part", path}, {"at", at}});
    }
    std::sort(loose.begin(), loose.end());
    b["loose parts"] = loose;
    for (const char* machine : {"Machine", "BodyPress", "GlassCutter", "TireMould"}) {
        const json* press = ComponentOf(world, machine, "MachineController");
        const json* output = ComponentOf(world, std::string(machine) + "/OutputZone", "GetMaterialFromMachine");
        b[machine]["input"] = press ? (*press)["fields"]["convertedMaterials"].size() : 0;
        b[machine]["output"] = output ? (*output)["fields"]["singleMaterial"].size() : 0;
    }
    return b;
}

}  // namespace

TEST_F(Resume, AStopAtARestAndALoadEndWhereTheUnbrokenRunEnds) {
    const Runs settled = RunBoth(kSettled, "settled");
    EXPECT_EQ(VisibleHashOf(settled.resumed), VisibleHashOf(settled.unbroken));

    const Runs painted = RunBoth(kCarPainted, "painted");
    EXPECT_EQ(VisibleHashOf(painted.resumed), VisibleHashOf(painted.unbroken));
    EXPECT_NE(VisibleHashOf(painted.unbroken), VisibleHashOf(settled.unbroken)) << "the run went on after the rest";
    // The saves hold the same keys and values, and the run did what it was for: three machines
    // bought, the first car built and painted.
    const json unbrokenSave = SaveOf(painted.unbrokenSave);
    EXPECT_EQ(SaveOf(painted.resumedSave), unbrokenSave);
    for (const char* key : {"BodyPress", "GlassCutter", "TireMould", "caruretildi"})
        EXPECT_TRUE(unbrokenSave.contains(key)) << key << " in " << unbrokenSave.dump();
}

// A quit in the middle of the work, not at a rest: the player at the car with three body panels on
// the back, parts waiting on three machines' outputs, the last engine part's money still on its
// label. Ten seconds later (the same for both runs: nobody touches the joystick) the resumed run
// has all of it: the carried panels, the parts, the coin. The car itself is not compared: its stage
// and the parts fitted to it are not in the save (the rail makes a new car after a load).
TEST(ResumeMidWork, AQuitLosesNothingThePlayerCarriesMadeOrEarned) {
    TempDir dir;
    constexpr long kQuit = 3400 + kRestShift;
    constexpr long kLater = 600;
    WriteScripts(dir, kQuit);
    {
        // The input up to the quit, then nothing: the unbroken run goes on standing still.
        std::ifstream in(dir.File("whole.jsonl"));
        std::string upToQuit;
        for (std::string line; std::getline(in, line);)
            if (json::parse(line)["frame"].get<long>() <= kQuit) upToQuit += line + "\n";
        upToQuit += json{{"frame", kQuit + 1}, {"joystick", {0, 0}}}.dump() + "\n";
        dir.Write("to-quit.jsonl", upToQuit);
    }
    const std::string script = " --input " + dir.File("to-quit.jsonl");
    const FactoryResult unbroken =
        RunFactory(Headless("--fresh --frames " + std::to_string(kQuit + kLater) + script + " --save " +
                            dir.File("u.db") + " --dump-world " + dir.File("u.json")));
    const FactoryResult quit =
        RunFactory(Headless("--fresh --frames " + std::to_string(kQuit) + script + " --save " + dir.File("r.db")));
    const FactoryResult resumed = RunFactory(Headless("--frames " + std::to_string(kLater) + " --save " +
                                                      dir.File("r.db") + " --dump-world " + dir.File("r.json")));
    ASSERT_EQ(unbroken.status, 0) << unbroken.out;
    ASSERT_EQ(quit.status, 0) << quit.out;
    ASSERT_EQ(resumed.status, 0) << resumed.out;
    const json expected = Belongings(WorldOf(dir.File("u.json")));
    // The moment is the one described above.
    ASSERT_EQ(expected["carried"], json({"BodyPanel", "BodyPanel", "BodyPanel"})) << expected.dump();
    ASSERT_GT(expected["TireMould"]["output"].get<int>(), 0) << expected.dump();
    EXPECT_EQ(Belongings(WorldOf(dir.File("r.json"))), expected);
}

// The comparison sees a save that lost something: each of these keys missing from the save at the
// stop shows in what the player sees once the resumed run has settled.
TEST_F(Resume, ASaveMissingAKeyEndsSomewhereElse) {
    struct Loss {
        const char* name;
        void (*alter)(engine::SqliteStore&);
    };
    for (const Loss& loss : {Loss{"Money", [](engine::SqliteStore& s) { s.DeleteKey("Score"); }},
                             // Both keys: a zone whose remaining price was saved as 0 completes on the load.
                             Loss{"APurchase",
                                  [](engine::SqliteStore& s) {
                                      s.DeleteKey("TireMould");
                                      s.DeleteKey("TireMouldmfb");
                                  }},
                             Loss{"TheStartingGrant", [](engine::SqliteStore& s) { s.DeleteKey("baslangicpara"); }}}) {
        const Runs r = RunBoth(kSettled, loss.name, loss.alter);
        EXPECT_NE(VisibleHashOf(r.resumed), VisibleHashOf(r.unbroken)) << loss.name;
        EXPECT_NE(VisibleHashOf(r.resumed), "") << loss.name << "\n" << r.resumed.out;
    }
}
