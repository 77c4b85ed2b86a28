#include "ReplayOptions.h"

#include <CLI/CLI.hpp>

std::string ReplayOptionClash(const CLI::App& cli, const Options& options) {
    if (options.replayFile.empty()) return "";
    // Options added later that drive a run (the autopilot) are looked up by name, so this list may
    // name them before they exist.
    for (const char* name : {"--record", "--input", "--fresh", "--seed", "--scenes", "--frames", "--seconds", "--window",
                             "--screenshot", "--autoplay", "--balance"}) {
        const CLI::Option* option = cli.get_option_no_throw(name);
        if (option && option->count() > 0)
            return std::string(name) +
                   " cannot be combined with --replay: the recording decides the run's input, seed, scenes, start "
                   "and length";
    }
    if (options.savePath.empty())
        return "--replay needs --save FILE: the save the recording began from (the replay plays on it and changes "
               "it; for a recording that began fresh, any file, which is emptied)";
    return "";
}
