// What a player hears in the factory: headless runs with the recording audio sink
// (--audio-log), under the production round's script (see WorkshopTest.cpp for its timeline).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/RunFactory.h"
#include "support/TempDir.h"

namespace {

using nlohmann::json;

std::string Script(const std::string& name) { return std::string(FACTORY_SOURCE_DIR) + "/tests/e2e/data/" + name; }

struct Heard {
    std::string cue;
    long frame;
    float pitch;
};

std::vector<Heard> ReadLog(const std::string& path) {
    std::vector<Heard> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const json j = json::parse(line);
        out.push_back({j.at("cue").get<std::string>(), j.at("frame").get<long>(), j.at("pitch").get<float>()});
    }
    return out;
}

std::vector<Heard> Only(const std::vector<Heard>& all, const std::string& cue) {
    std::vector<Heard> out;
    for (const Heard& h : all)
        if (h.cue == cue) out.push_back(h);
    return out;
}

// The items the player carries at the end of a run of `frames` frames.
int CarriedAfter(long frames, const testing_support::TempDir& dir) {
    const std::string dump = dir.File("dump" + std::to_string(frames) + ".json");
    const auto r = testing_support::RunFactory("--headless --fresh --quiet --frames " + std::to_string(frames) +
                                               " --save " + dir.File("c.db") + " --input " +
                                               Script("workshop_run.jsonl") + " --dump-world " + dump);
    if (r.status != 0) return -1;
    std::ifstream in(dump);
    const json doc = json::parse(in);
    int n = 0;
    for (const json& o : doc.at("objects")) {
        if (o.at("path").get<std::string>().rfind("Player/", 0) != 0) continue;
        for (const json& c : o.at("components"))
            if (c.at("type") == "ItemController") ++n;
    }
    return n;
}

} // namespace

TEST(Sound, TheProductionRoundIsHeardAtTheFramesItHappens) {
    testing_support::TempDir dir;
    const std::string log = dir.File("audio.jsonl");
    const auto r = testing_support::RunFactory("--headless --fresh --quiet --frames 1680 --save " + dir.File("p.db") +
                                               " --input " + Script("workshop_run.jsonl") + " --audio-log " + log);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<Heard> all = ReadLog(log);

    // Six blocks onto the stack, one every 0.15 s (9 frames), each a little higher.
    const auto pickups = Only(all, "pickup");
    ASSERT_EQ(pickups.size(), 6u);
    for (std::size_t i = 1; i < pickups.size(); ++i) {
        EXPECT_EQ(pickups[i].frame - pickups[i - 1].frame, 9) << i;
        EXPECT_NEAR(pickups[i].pitch - pickups[i - 1].pitch, 0.04f, 1e-4f) << i;
    }
    // Into the press one every 0.12 s (the first whole frame after it: 8 frames), after the pickups.
    const auto drops = Only(all, "drop");
    ASSERT_EQ(drops.size(), 6u);
    EXPECT_GT(drops.front().frame, pickups.back().frame);
    for (std::size_t i = 1; i < drops.size(); ++i) EXPECT_EQ(drops[i].frame - drops[i - 1].frame, 8) << i;
    // The press thumps once a part, every 2 s while it has blocks.
    const auto presses = Only(all, "press");
    ASSERT_EQ(presses.size(), 6u);
    EXPECT_GT(presses.front().frame, drops.front().frame);
    for (std::size_t i = 1; i < presses.size(); ++i) EXPECT_EQ(presses[i].frame - presses[i - 1].frame, 120) << i;

    // The first pickup is heard in the frame the first block joins the stack, not a frame apart.
    EXPECT_EQ(CarriedAfter(pickups.front().frame - 1, dir), 0);
    EXPECT_EQ(CarriedAfter(pickups.front().frame, dir), 1);
}

TEST(Sound, SwitchedOffSoundIsSilence) {
    testing_support::TempDir dir;
    std::ifstream script(Script("workshop_run.jsonl"));
    std::string muted = "{\"frame\": 200, \"click\": \"UIManager/Canvas/SoundButton\"}\n";
    for (std::string line; std::getline(script, line);) muted += line + "\n";
    dir.Write("muted.jsonl", muted);

    const std::string log = dir.File("audio.jsonl");
    const auto r = testing_support::RunFactory("--headless --fresh --quiet --frames 1680 --save " + dir.File("p.db") +
                                               " --input " + dir.File("muted.jsonl") + " --audio-log " + log);
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream in(log);
    ASSERT_TRUE(in.good()) << "the log is written even when nothing is heard";
    EXPECT_TRUE(ReadLog(log).empty());
}
