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

    // Called once after every field was loaded; the place to derive runtime data.
    virtual void OnLoaded() {}
};

}  // namespace engine
