#pragma once

// The factory floor with everything bought, as a save that a player who has unlocked it all
// would have: every buy zone's key, the first car built (the upgrade stations shown), the
// starting money given, and money to spend. Shared by the whole-game and scale benchmarks.

#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/data/LoadError.h"
#include "engine/data/SceneFiles.h"
#include "engine/store/MemoryStore.h"
#include "game/GameTypes.h"
#include "game/core/Events.h"

#include <cstdio>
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
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    Events::Clear();
    engine::WorldOptions options;
    options.seed = seed;
    options.store = UnlockedSave(5000);
    auto world = std::make_unique<engine::World>(std::move(options));
    world->log.enabled = false;
    world->Assets().SetDataRoot(FACTORY_DATA_DIR);
    std::vector<engine::LoadError> errors;
    if (engine::LoadSceneList(*world, "scenes.json", errors))
        for (const auto& entry : world->scenes.List()) engine::CheckScene(*world, entry.name, errors);
    for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.ToString().c_str());
    return world;
}

} // namespace bench_support
