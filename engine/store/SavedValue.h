#pragma once

#include <string_view>

#include "engine/store/ProgressStore.h"

namespace engine {

// A number the game reads from its save, bounded to the range the game can reach before it is used:
// a save may be old, damaged or edited, and an absurd level or count overflows the arithmetic done
// with it. A value outside [lo, hi] is replaced by the nearer bound, a NaN by `fallback`; the store
// then holds the value used (so later reads agree and say nothing), and one notice of the store
// names the key, the value read and the value used. An absent key, or one of another type, answers
// `fallback`, as the store's own reads do; a value of another type stays where it is, and one notice
// (the first time only) names the key, the type found and the value used.
int BoundedSavedInt(ProgressStore& store, std::string_view key, int fallback, int lo, int hi);
float BoundedSavedFloat(ProgressStore& store, std::string_view key, float fallback, float lo, float hi);

}  // namespace engine
