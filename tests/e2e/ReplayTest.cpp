// The world's state hash, recordings and their replays, as a tester runs them from the command line.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/RunFactory.h"
#include "support/TempDir.h"

namespace {

using testing_support::FactoryResult;
using testing_support::RunFactory;
using testing_support::TempDir;

// The 16 hex digits of the run's "hash" line, or "" when there is none.
std::string HashOf(const FactoryResult& r) {
    std::smatch m;
    static const std::regex line("(^|\n)hash ([0-9a-f]{16})\n");
    return std::regex_search(r.out, m, line) ? m[2].str() : std::string();
}

}  // namespace

TEST(WorldHash, TheSameRunHashesAlikeAndOtherInputDoesNot) {
    TempDir dir;
    dir.Write("walk.jsonl", "{\"frame\": 1, \"joystick\": [0.0, 1.0]}\n{\"frame\": 40, \"joystick\": [0.0, 0.0]}\n");
    const std::string run = "--headless --quiet --hash --fresh --seconds 3 --seed 7 --save ";
    const FactoryResult first = RunFactory(run + dir.File("a.db"));
    const FactoryResult second = RunFactory(run + dir.File("b.db"));
    const FactoryResult walked = RunFactory(run + dir.File("c.db") + " --input " + dir.File("walk.jsonl"));
    ASSERT_EQ(first.status, 0) << first.out;
    ASSERT_EQ(walked.status, 0) << walked.out;
    ASSERT_NE(HashOf(first), "") << first.out;
    EXPECT_EQ(HashOf(first), HashOf(second));
    EXPECT_NE(HashOf(first), HashOf(walked)) << "the player walked a second: the world is not the same";
}
