// The game executable: a window where a display exists, otherwise a deterministic headless run
// at a fixed 1/60 s frame.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "GameRun.h"
#include "Options.h"
#include "SaveDump.h"

int main(int argc, char** argv) {
    Options options;
    CLI::App cli{"factory: an idle car-factory game"};
    cli.add_flag("--headless", options.headless, "Run without a window, at a fixed 1/60 s frame");
    cli.add_flag("--window", options.window, "Open a window even where no display is detected");
    cli.add_option("--frames", options.frames, "Stop after this many frames")->check(CLI::PositiveNumber);
    cli.add_option("--seconds", options.seconds, "Stop after this much simulated time")->check(CLI::PositiveNumber);
    cli.add_option("--save", options.savePath, "The save file (default: " + DefaultSavePath() + ")");
    cli.add_flag("--fresh", options.fresh, "Start with an empty save (the file at --save is replaced)");
    cli.add_option("--seed", options.seed, "Seed of the random numbers");
    cli.add_option("--scenes", options.scenesFile, "Scene list file (under the data directory unless absolute)");
    cli.add_option("--data", options.dataDir, "Data directory (default: the one built in)");
    cli.add_option("--dump-save", options.dumpSavePath, "Print every key of a save file as JSON and exit");
    cli.add_option("--input", options.inputFile, "Scripted input (JSON lines with frame numbers)");
    cli.add_option("--dump-world", options.dumpWorldFile, "Write every object and its fields at the end");
    cli.add_option("--audio-log", options.audioLogFile, "Headless: write every sound played as JSON lines");
    cli.add_option("--screenshot", options.screenshotFile, "Render --frames frames, write a PNG and exit");
    cli.add_flag("--quiet", options.quiet, "Print nothing but errors");
    CLI11_PARSE(cli, argc, argv);

    if (!options.dumpSavePath.empty()) return DumpSave(options.dumpSavePath);
    if (options.dataDir.empty()) options.dataDir = FACTORY_DATA_DIR;
    if (options.savePath.empty()) options.savePath = DefaultSavePath();
    return RunGame(options);
}
