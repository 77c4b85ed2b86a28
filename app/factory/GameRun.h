#pragma once

#include "Options.h"

// Loads the data, opens the save and runs the game until the asked-for frames or time have
// passed, the window closes or the process is told to stop. Answers the exit status.
int RunGame(const Options& options);
