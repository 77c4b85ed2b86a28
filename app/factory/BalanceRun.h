#pragma once

#include <string>

#include "Options.h"

namespace CLI {
class App;
}

// factory --balance: plays `runs` fresh headless games of `minutes` simulated minutes with the seeds
// 1..runs, in child processes of this same executable (at most `jobs`, or the core count, at once),
// driven by the autopilot (or by `--input`, the same script for every seed). Prints a Markdown table
// of the milestones and the runs that reached a dead end, and writes the plot of money and cars sold
// over time (balance.svg, with balance.md beside it, under --out, else the current directory).
// Answers 0, or 1 when a run failed (its last lines are shown) or a file could not be written.
int RunBalance(const Options& options);

// What is wrong with a --balance command line, or "".
std::string BalanceOptionClash(const CLI::App& cli, const Options& options);
