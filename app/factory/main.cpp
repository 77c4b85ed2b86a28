// The game executable: a window where a display exists, otherwise a deterministic headless run
// at a fixed 1/60 s frame.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "BalanceRun.h"
#include "GameRun.h"
#include "Options.h"
#include "ReplayOptions.h"
#include "SaveDump.h"

namespace {

// The numbers of the command line are read here, whole and strictly: CLI11 accepted "nan" seconds,
// a wrapped "-1" seed and frame counts beyond a long, and such a run never ended.
bool WholeNumber(const std::string& text, unsigned long long most, unsigned long long& out) {
    // strtoull skips leading spaces and takes a sign, turning "-1" into 18446744073709551615.
    // Demanding a digit first shuts out both.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    // strtoull sets errno on overflow but does not clear it on success, so an older error would
    // look like a failure here.
    errno = 0;
    char* end = nullptr;
    out = std::strtoull(text.c_str(), &end, 10);
    // For "12x" the end stops at the x and the text is refused. The errno test matters when `most`
    // is the type's own maximum: an overflowing number comes back as exactly that maximum and
    // would pass the comparison.
    return errno == 0 && *end == '\0' && out <= most;
}

// At most this many seconds of simulated time: 60 frames each still count in a long.
constexpr double kMostSeconds = 1e15;

}  // namespace

// Works in a fixed order: parse the options, refuse clashing ones, convert the numbers kept as
// text, then hand over to a dump, a balance run or the game. A bad number therefore ends the
// program before any file is opened by those.
int main(int argc, char** argv) {
    Options options;
    // Taken before parsing, so a time measured from here includes the work on the command line.
    options.startTime = std::chrono::steady_clock::now();
    CLI::App cli{"factory: an idle car-factory game"};
    cli.add_flag("--headless", options.headless, "Run without a window, at a fixed 1/60 s frame");
    cli.add_flag("--window", options.window, "Open a window even where no display is detected");
    // Kept as text so that CLI11 does not convert them; the strict checks below do. A text left
    // empty keeps the default in Options.
    std::string framesText;
    std::string secondsText;
    std::string seedText;
    cli.add_option("--frames", framesText, "Stop after this many frames");
    cli.add_option("--seconds", secondsText, "Stop after this much simulated time");
    // The default is only shown in the help here. savePath itself stays empty when the option is
    // not given, which is how ReplayOptionClash notices that a replay has no save named.
    cli.add_option("--save", options.savePath, "The save file (default: " + DefaultSavePath() + ")");
    cli.add_flag("--fresh", options.fresh, "Start with an empty save (the file at --save is replaced)");
    cli.add_option("--seed", seedText, "Seed of the random numbers");
    cli.add_option("--scenes", options.scenesFile, "Scene list file (under the data directory unless absolute)");
    cli.add_option("--data", options.dataDir, "Data directory (default: the one built in)");
    cli.add_option("--dump-save", options.dumpSavePath, "Print every key of a save file as JSON and exit");
    cli.add_option("--input", options.inputFile, "Scripted input (JSON lines with frame numbers)");
    cli.add_option("--dump-world", options.dumpWorldFile, "Write every object and its fields at the end");
    cli.add_option("--audio-log", options.audioLogFile, "Headless: write every sound played as JSON lines");
    cli.add_option("--screenshot", options.screenshotFile, "Render --frames frames, write a PNG and exit");
    cli.add_option("--fast-forward", options.fastForwardSeconds,
                   "Window: play this many simulated seconds first without drawing them, as headless")
        ->check(CLI::Range(0.0, 86400.0));
    cli.add_option("--camera-distance", options.cameraDistance,
                   "Window: the follow camera stands this many times as far off (0.5 to 4; pictures of more of the hall)")
        ->check(CLI::Range(0.5f, 4.0f));
    cli.add_flag("--quiet", options.quiet, "Print nothing but errors");
    cli.add_flag("--check-invariants", options.checkInvariants,
                 "Headless: check the world's invariants every simulated minute (exit 3 when one breaks)");
    cli.add_flag("--report-start", options.reportStart,
                 "Window: print the time from start to the first frame on the screen");
    cli.add_flag("--hash", options.printHash, "Print a hash of every object's state at the end (even with --quiet)");
    cli.add_flag("--hash-visible", options.printVisibleHash,
                 "Print the hash of what a player can see at the end: switched-off objects by name only");
    cli.add_flag("--autoplay", options.autoplay, "The autopilot plays (headless or in the window)");
    cli.add_option("--record", options.recordFile, "Write the input of the run, frame by frame, to a file (JSON lines)");
    cli.add_option("--replay", options.replayFile, "Play a recording back headless on --save and check where it ends");
    std::string runsText;
    std::string minutesText;
    std::string jobsText;
    cli.add_flag("--balance", options.balance, "Play fresh autopilot runs with the seeds 1..N; print a table, plot them");
    cli.add_option("--runs", runsText, "--balance: how many runs (default 10)");
    cli.add_option("--minutes", minutesText, "--balance: simulated minutes each (default 30)");
    cli.add_option("--jobs", jobsText, "--balance: runs at once (default: the core count)");
    cli.add_option("--out", options.balanceOut, "--balance: where balance.md and balance.svg go");
    cli.add_option("--commit-log", options.commitLogFd,
                   "Write a line to this open file descriptor around each commit of the save (crash tests)")
        ->check(CLI::Range(0, 1 << 20));
    // This macro returns from main on a parse error, and also after --help. Past it, the options
    // hold what was typed.
    CLI11_PARSE(cli, argc, argv);
    // The clash checks need the finished parse, since they ask which options were given. Going
    // through cli.exit reports a clash in the same way as CLI11's own errors.
    if (const std::string clash = BalanceOptionClash(cli, options); !clash.empty())
        return cli.exit(CLI::ValidationError("--balance", clash));
    if (const std::string clash = ReplayOptionClash(cli, options); !clash.empty())
        return cli.exit(CLI::ValidationError("--replay", clash));
    // Shared by the whole-number options below; each copies it out before the next one overwrites
    // it.
    unsigned long long number = 0;
    if (!framesText.empty()) {
        // The upper limit is long's own maximum, so the cast below cannot overflow. Zero passes
        // WholeNumber and is refused separately.
        if (!WholeNumber(framesText, std::numeric_limits<long>::max(), number) || number == 0)
            return cli.exit(CLI::ValidationError(
                "--frames", "expected a whole number of frames from 1 to " +
                                std::to_string(std::numeric_limits<long>::max()) + ", got \"" + framesText + "\""));
        options.frames = static_cast<long>(number);
    }
    if (!secondsText.empty()) {
        char* end = nullptr;
        const double seconds = std::strtod(secondsText.c_str(), &end);
        // Decimal only: strtod would also take hexadecimal, "inf" and leading spaces.
        const bool plain = ((secondsText[0] >= '0' && secondsText[0] <= '9') || secondsText[0] == '.') &&
                           secondsText.find_first_not_of("0123456789.eE+-") == std::string::npos;
        // The character test alone would let "1-2" or "." through; strtod stops early on both, so
        // the end check refuses them. "1e3" is accepted as 1000, and "1e999" becomes infinity and
        // fails the upper bound. At the limit, 1e15 seconds make 6e16 frames, below a 64-bit
        // long's 9.2e18.
        if (!plain || *end != '\0' || !(seconds > 0.0 && seconds <= kMostSeconds))
            return cli.exit(CLI::ValidationError(
                "--seconds", "expected a number of seconds above 0 and at most 1e15, got \"" + secondsText + "\""));
        options.seconds = seconds;
    }
    if (!seedText.empty()) {
        // Unlike the counts, 0 is a valid seed, and the whole 64-bit range is open.
        if (!WholeNumber(seedText, std::numeric_limits<std::uint64_t>::max(), number))
            return cli.exit(CLI::ValidationError(
                "--seed", "expected a whole number from 0 to " +
                              std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", got \"" + seedText + "\""));
        options.seed = number;
    }

    if (!runsText.empty()) {
        if (!WholeNumber(runsText, 10000, number) || number == 0)
            return cli.exit(CLI::ValidationError("--runs", "expected a whole number of runs from 1 to 10000, got \"" + runsText + "\""));
        options.balanceRuns = static_cast<long>(number);
    }
    if (!jobsText.empty()) {
        if (!WholeNumber(jobsText, 1024, number) || number == 0)
            return cli.exit(CLI::ValidationError("--jobs", "expected a whole number from 1 to 1024, got \"" + jobsText + "\""));
        options.balanceJobs = static_cast<long>(number);
    }
    if (!minutesText.empty()) {
        char* end = nullptr;
        const double minutes = std::strtod(minutesText.c_str(), &end);
        // No exponent here, unlike --seconds: "1e3" is refused, "2.5" is accepted. "1.2.3" has
        // only permitted characters, but strtod stops at the second dot and the end check catches
        // it.
        const bool plain = ((minutesText[0] >= '0' && minutesText[0] <= '9') || minutesText[0] == '.') &&
                           minutesText.find_first_not_of("0123456789.") == std::string::npos;
        if (!plain || *end != '\0' || !(minutes > 0.0 && minutes <= 100000.0))
            return cli.exit(CLI::ValidationError(
                "--minutes", "expected a number of minutes above 0 and at most 100000, got \"" + minutesText + "\""));
        options.balanceMinutes = minutes;
    }

    // A dump reads the file named by its own option, not --save, and returns before any data
    // directory or default save is settled.
    if (!options.dumpSavePath.empty()) return DumpSave(options.dumpSavePath);
    if (options.dataDir.empty()) options.dataDir = FACTORY_DATA_DIR;
    // Comes after the data directory is filled in but before the default save path, so a balance
    // run never receives the player's default save from here.
    if (options.balance) return RunBalance(options);
    // Filled in only now, after the replay check has relied on it being empty.
    if (options.savePath.empty()) options.savePath = DefaultSavePath();
    return RunGame(options);
}
