#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/store/MemoryStore.h"
#include "engine/store/ProgressStore.h"

namespace engine {

// A 64-bit fingerprint of a store's contents: every key with its type and value, in key order. Two
// stores with the same keys and values have the same digest, whether read from memory or from a file;
// floats count by their bits, except that a NaN is one value whatever its payload (a file keeps none).
std::uint64_t StoreDigest(const std::vector<std::pair<std::string, store_detail::Value>>& entries);
std::uint64_t StoreDigest(const ProgressStore& store);

}  // namespace engine
