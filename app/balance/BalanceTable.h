#pragma once

#include <string>
#include <vector>

#include "RunLog.h"

// The milestones of several runs as a Markdown table: the first sale and each purchase (a purchase
// made again counts as its own milestone, "#2", "#3"), in the order of their median times, with how
// many runs reached each and the median, least and most simulated time of those that did.
std::string BalanceTable(const std::vector<RunLog>& runs);

// The runs that reached a dead end: each the autopilot reported, and the longest stretch of
// `quietSeconds` or more of simulated time with the money unchanged and nothing happening. One line
// each, or "none".
std::string DeadEnds(const std::vector<RunLog>& runs, double quietSeconds);

// Simulated seconds as "m:ss" (or "h:mm:ss").
std::string Clock(double seconds);
