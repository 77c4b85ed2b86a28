#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// What the command line asked for.
struct Options {
    bool headless = false;
    bool window = false;
    std::optional<long> frames;
    std::optional<double> seconds;
    std::string savePath;  // empty: the default location
    bool fresh = false;
    std::uint64_t seed = 1;
    std::string scenesFile = "scenes.json";  // under the data directory unless absolute
    std::string dataDir;
    std::string dumpSavePath;
    std::string inputFile;
    std::string dumpWorldFile;
    std::string screenshotFile;
    double fastForwardSeconds = 0.0;  // window: this much is played first without drawing (pictures of later play)
    float cameraDistance = 1.0f;  // window: the follow cameras stand this many times as far off (pictures of more of the hall)
    std::string audioLogFile;
    bool quiet = false;
    // Headless: check the world's invariants every simulated minute; a broken one ends the run.
    bool checkInvariants = false;
    // Print the time from the start of main() to the first frame on the screen.
    bool reportStart = false;
    std::chrono::steady_clock::time_point startTime = std::chrono::steady_clock::now();
    bool printHash = false;  // print the world's state hash at the end
    bool printVisibleHash = false;  // the same over what is switched on (engine::HashVisibleWorld)
    bool autoplay = false;  // the autopilot plays
    std::string recordFile;  // write the input received, frame by frame
    std::string replayFile;  // play a recording back headless
    // --balance: many fresh autopilot runs, one table and one plot of them.
    bool balance = false;
    long balanceRuns = 10;
    double balanceMinutes = 30.0;
    long balanceJobs = 0;  // 0: the core count
    std::string balanceOut;
    int commitLogFd = -1;  // where each commit of the save is announced, for a crash test
};

// The save file's default place: $XDG_DATA_HOME/factory/progress.db, or
// ~/.local/share/factory/progress.db where XDG_DATA_HOME is unset or not absolute.
std::string DefaultSavePath();
