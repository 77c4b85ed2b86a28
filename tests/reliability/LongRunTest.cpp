// Short versions of the long runs (make soak, scripts/determinism.sh), for every test run: the
// autopilot playing headless on this (sanitizer) build.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/RunFactory.h"
#include "support/TempDir.h"

namespace {

using testing_support::RunFactory;

std::string Autoplay(const std::string& save, const std::string& more) {
    return "--headless --fresh --quiet --autoplay --seed 7 --save " + save + " " + more;
}

// Four simulated minutes with the invariants checked each minute: a clean exit, four checks
// passed, and no sanitizer report.
TEST(LongRun, FourMinutesOfTheAutopilotKeepTheInvariants) {
    testing_support::TempDir dir;
    const auto r = RunFactory(Autoplay(dir.File("soak.db"), "--seconds 240 --check-invariants"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("invariants: 4 checks passed"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos) << r.out;
}

// The same seed and input give the same world: two runs of this build, each from a fresh save.
TEST(LongRun, TheSameSeedAndInputGiveTheSameHash) {
    testing_support::TempDir dir;
    std::string hashes[2];
    for (int run = 0; run < 2; ++run) {
        const auto r = RunFactory(Autoplay(dir.File("run" + std::to_string(run) + ".db"), "--frames 3000 --hash"));
        ASSERT_EQ(r.status, 0) << r.out;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.out, m, std::regex("hash ([0-9a-f]{16})"))) << r.out;
        hashes[run] = m[1];
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

// A check asked of a windowed run is refused with the fix, not dropped.
TEST(LongRun, TheInvariantCheckNeedsAHeadlessRun) {
    testing_support::TempDir dir;
    const auto r = RunFactory("--window --frames 1 --check-invariants --save " + dir.File("w.db"));
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("--check-invariants needs a headless run (add --headless)"), std::string::npos) << r.out;
}

} // namespace
