#pragma once

// A world with the shipped scene list, every scene checked as the game checks them at start
// (problems printed), no scene loaded yet: the starting point of the benchmarks that play the
// real factory.

#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/data/LoadError.h"
#include "engine/data/SceneFiles.h"
#include "game/GameTypes.h"

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace bench_support {

inline std::unique_ptr<engine::World> ShippedWorld(engine::WorldOptions options) {
    engine::RegisterEngineTypes();
    RegisterGameTypes();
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
