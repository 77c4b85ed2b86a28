#pragma once

#include <string>

#include "Options.h"

namespace CLI {
class App;
}

// What is wrong with a replay's command line, or "" when nothing is: a recording decides the run's
// input, seed, scenes, start and length, so options that would decide them too are refused, and the
// save to play on must be named (a replay changes it).
std::string ReplayOptionClash(const CLI::App& cli, const Options& options);
