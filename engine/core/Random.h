#pragma once

#include <cstdint>

namespace engine {

// The world's seeded random numbers (PCG32), identical on every platform so that a seeded
// run is reproducible bit for bit.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }
    void Seed(std::uint64_t seed);

    std::uint32_t NextU32();
    // An integer in [min, max): the upper bound is excluded. Answers min when max <= min.
    int Range(int min, int max);
    // A float in [min, max]: both bounds included.
    float Range(float min, float max);
    // A float in [0, 1].
    float Value();

private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_ = 0;
};

}  // namespace engine
