#pragma once

#include <cstdint>

namespace engine {

class ProgressStore;

// A 64-bit fingerprint (FNV-1a) of everything a store holds: every key in sorted order with its
// type and value (a float by its bits). Two saves with the same digest give a game the same start.
std::uint64_t StoreDigest(const ProgressStore& store);

}  // namespace engine
