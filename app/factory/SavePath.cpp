#include <cstdlib>
#include <string>

#include "Options.h"

std::string DefaultSavePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    // The XDG rules say a relative value is to be ignored.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : ".") + "/.local/share";
    }
    return base + "/factory/progress.db";
}
