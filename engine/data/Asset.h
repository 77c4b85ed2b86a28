#pragma once

#include <string>

#include "engine/core/Ref.h"

namespace engine {

struct AssetType;

// A shared data object loaded from a file under data/ (event channels, variable assets,
// animation graphs, materials, sprites, paths). Components hold assets by shared ownership;
// an asset lives as long as the world's asset cache or any holder keeps it.
class Asset : public Object {
public:
    // The file under data/ it came from; empty for an asset made in code.
    std::string path;
    const AssetType* assetType = nullptr;

    // Called once after every field was loaded (the asset becomes active); the place to derive
    // runtime data or to start listening to other assets.
    virtual void OnLoaded() {}
    // Called once when the world that loaded it unloads its assets (the asset becomes inactive).
    virtual void OnUnloaded() {}
};

}  // namespace engine
