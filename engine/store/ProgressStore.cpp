/*
 * Sends notice lines to the callback, or to standard error while none is set, optionally once per
 * key.
 */
#include "engine/store/ProgressStore.h"

#include <cstdio>

namespace engine {

void ProgressStore::Notice(const std::string& line) const {
    if (notices_) notices_(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
}

void ProgressStore::NoticeOnce(std::string_view key, const std::string& line) const {
    if (noticed_.find(key) != noticed_.end()) return;
    // Recorded before sending, so a callback that asks for the same key again cannot recurse.
    noticed_.emplace(key);
    Notice(line);
}

}  // namespace engine
