/*
 * Puts the level before the message and hands the line, without a newline, to the sink or else to
 * stderr; a disabled log drops it first.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace engine {

namespace {
void Emit(const Log& log, const char* level, const std::string& message) {
    if (!log.enabled) return;
    const std::string line = std::string(level) + message;
    if (log.sink) log.sink(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
}
}  // namespace

void Log::Info(const std::string& message) const { Emit(*this, "", message); }
void Log::Warning(const std::string& message) const { Emit(*this, "warning: ", message); }

}  // namespace engine
