#pragma once

// The factory floor with everything bought, as a save that a player who has unlocked it all
// would have: every buy zone's key, the first car built (the upgrade stations shown), the
// starting money given, and money to spend. Shared by the whole-game and scale benchmarks.

#include "ShippedWorld.h"
#include "engine/store/MemoryStore.h"
#include "game/core/Events.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench_support {

// The save keys of every buy zone of the floor (their saveName), and what the game writes once
// the first car is built and once the starting money was given.
inline const std::vector<std::string>& UnlockedKeys() {
    static const std::vector<std::string> keys = {
        "BodyPress",       "GlassCutter",       "TireMould",       "WorkerPress", "WorkerBodyPress",
        "WorkerGlassCutter", "WorkerTireMould", "CashierAI",       "PaletSistemi", "TestCarBought",
        "rail2",           "rail3",             "caruretildi",     "baslangicpara"};
    return keys;
}

inline std::unique_ptr<engine::ProgressStore> UnlockedSave(int money) {
    auto store = std::make_unique<engine::MemoryStore>();
    for (const std::string& key : UnlockedKeys()) store->SetInt(key, 1);
    store->SetInt("Level", 1);
    store->SetInt("Score", money);
    return store;
}

// A world on that save with the shipped scene list, every scene checked and the loader started.
inline std::unique_ptr<engine::World> UnlockedWorld(std::uint64_t seed = 7) {
    Events::Clear();
    engine::WorldOptions options;
    options.seed = seed;
    options.store = UnlockedSave(5000);
    return ShippedWorld(std::move(options));
}

} // namespace bench_support
