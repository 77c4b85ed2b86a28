#include "engine/store/ProgressStore.h"

#include <cstdio>

namespace engine {

void ProgressStore::Notice(const std::string& line) const {
    if (notices_) notices_(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace engine
