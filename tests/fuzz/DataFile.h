#pragma once

// One data file under fuzzing: the input is written into the scratch data folder under `file`
// and loaded by `load` in a fresh world, as the game loads its data, then checked.
#include <functional>
#include <iterator>
#include <memory>
#include <utility>

#include "FuzzSupport.h"
#include "engine/core/ComponentType.h"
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

// The shipped files whose asset is the same in every world: pictures, and the JSON types read
// without a world (models, animation graphs), which hold nothing of the world that loaded them and
// do nothing when loaded or unloaded. Decoding them again for every input was most of the time of
// an input that names them (the pictures of a scene alone a fifth of it), so they are loaded once,
// in a world that lives as long as the process, and put into each fresh world's cache as the
// game's loader would have left them. `file`, the one the inputs are written to, is never among them.
using SharedAssets = std::vector<std::pair<std::string, std::shared_ptr<engine::Asset>>>;

inline SharedAssets LoadSharedAssets(const std::string& file) {
    namespace fs = std::filesystem;
    SharedAssets shared;
    auto* world = new engine::World();  // kept to the end, like the assets it loaded
    world->log.enabled = false;
    world->Assets().SetDataRoot(FACTORY_DATA_DIR);
    const fs::path from = FACTORY_DATA_DIR;
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = fs::relative(entry.path(), from).generic_string();
        if (name == file) continue;
        const std::string ext = entry.path().extension().string();
        bool worldFree = ext == ".png";
        if (ext == ".json") {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            nlohmann::json doc;
            std::string parseError;
            if (engine::ParseJson(text, doc, parseError) && doc.is_object() && doc.contains("type") &&
                doc["type"].is_string()) {
                const engine::AssetType* type =
                    engine::TypeRegistry::Instance().FindAsset(doc["type"].get<std::string>());
                worldFree = type && type->readJson;
            }
        }
        if (!worldFree) continue;
        std::vector<engine::LoadError> errors;
        std::shared_ptr<engine::Asset> asset = world->Assets().LoadAsset(name, errors);
        if (asset && errors.empty()) shared.emplace_back(name, std::move(asset));
    }
    return shared;
}

inline void FuzzDataFile(const std::string& file, const std::uint8_t* data, std::size_t size, const DataLoad& load) {
    static const bool registered = (RegisterTypes(), true);
    (void)registered;
    static const SharedAssets shared = LoadSharedAssets(file);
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
    for (const auto& [name, asset] : shared) world.Assets().Add(name, asset);
    std::vector<engine::LoadError> errors;
    const bool ok = load(world, file, errors);
    CheckLoadErrors(ok, errors, file, text);
}

}  // namespace fuzz
