#pragma once

// One data file under fuzzing: the input is written into the scratch data folder under `file`
// and loaded by `load` in a fresh world, as the game loads its data, then checked.
#include <functional>

#include "FuzzSupport.h"
#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "game/GameTypes.h"

namespace fuzz {

using DataLoad = std::function<bool(engine::World&, const std::string& file, std::vector<engine::LoadError>&)>;

inline void RegisterTypes() {
    engine::RegisterEngineTypes();
    RegisterGameTypes();
}

inline void FuzzDataFile(const std::string& file, const std::uint8_t* data, std::size_t size, const DataLoad& load) {
    static const bool registered = (RegisterTypes(), true);
    (void)registered;
    const std::string text = Bytes(data, size);
    const ScratchDir& root = DataRoot();
    // Replaces the link to a shipped file of that name, if any, rather than writing through it.
    std::error_code ec;
    std::filesystem::remove(root.File(file), ec);
    root.Write(file, text);
    // A fresh world each time: its asset cache would otherwise answer from an earlier input.
    engine::World world;
    world.log.enabled = false;
    world.Assets().SetDataRoot(root.Path());
    std::vector<engine::LoadError> errors;
    const bool ok = load(world, file, errors);
    CheckLoadErrors(ok, errors, file, text);
}

}  // namespace fuzz
