#pragma once

// One data file under fuzzing: the input is written into the scratch data folder under `file`
// and loaded by `load` in a fresh world, as the game loads its data, then checked.
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string_view>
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

// The texts in double quotes of a JSON text, as written (one with an escape is left out: the file
// it may name is then loaded as usual, which gives the same asset, only slower).
inline std::vector<std::string_view> QuotedTexts(std::string_view text) {
    std::vector<std::string_view> found;
    for (std::size_t open = text.find('"'); open != std::string_view::npos;) {
        const std::size_t close = text.find('"', open + 1);
        if (close == std::string_view::npos) break;
        const std::string_view inside = text.substr(open + 1, close - open - 1);
        if (inside.find('\\') == std::string_view::npos) found.push_back(inside);
        open = text.find('"', close + 1);
    }
    return found;
}

// The shipped files whose asset is the same in every world: pictures, and the JSON types read
// without a world (models, animation graphs), which hold nothing of the world that loaded them and
// do nothing when loaded or unloaded. Decoding them again for every input was up to a quarter of
// an input that names them (the pictures of a scene alone a fifth), so they are loaded once, in a
// world that lives as long as the process, and put into a fresh world's cache as the game's loader
// would have left them: those an input names, directly or through the shipped files it names.
// `file`, the one the inputs are written to, is never among them.
class SharedAssets {
public:
    explicit SharedAssets(const std::string& file) {
        namespace fs = std::filesystem;
        // Never deleted, as the assets it loaded live to the end; reachable, so no leak.
        world_ = new engine::World();
        engine::World* world = world_;
        world->log.enabled = false;
        world->Assets().SetDataRoot(FACTORY_DATA_DIR);
        const fs::path from = FACTORY_DATA_DIR;
        std::map<std::string, std::string, std::less<>> texts;  // every shipped JSON file but `file`
        std::set<std::string, std::less<>> names;
        for (const auto& entry : fs::recursive_directory_iterator(from)) {
            if (!entry.is_regular_file()) continue;
            const std::string name = fs::relative(entry.path(), from).generic_string();
            if (name == file) continue;
            names.insert(name);
            const std::string ext = entry.path().extension().string();
            bool worldFree = ext == ".png";
            if (ext == ".json") {
                std::ifstream in(entry.path(), std::ios::binary);
                std::string& text = texts[name];
                text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
            if (asset && errors.empty()) assets_.emplace(name, std::move(asset));
        }
        // What each shipped file reaches: itself, and what the shipped files it names reach.
        std::map<std::string, std::vector<std::string>, std::less<>> named;
        for (const auto& [name, text] : texts)
            for (const std::string_view q : QuotedTexts(text))
                if (q != name && names.count(q)) named[name].emplace_back(q);
        for (const std::string& name : names) {
            std::set<std::string, std::less<>> seen{name};
            std::vector<std::string> todo{name};
            while (!todo.empty()) {
                const std::string at = std::move(todo.back());
                todo.pop_back();
                if (const auto it = named.find(at); it != named.end())
                    for (const std::string& next : it->second)
                        if (seen.insert(next).second) todo.push_back(next);
            }
            std::vector<std::pair<std::string, std::shared_ptr<engine::Asset>>>& reach = reaches_[name];
            for (const std::string& r : seen)
                if (const auto it = assets_.find(r); it != assets_.end()) reach.emplace_back(*it);
            if (reach.empty()) reaches_.erase(name);
        }
    }

    // Puts into `cache` the shared assets that `text` can reach.
    void AddReached(std::string_view text, engine::AssetCache& cache) const {
        std::set<std::string_view> added;
        for (const std::string_view q : QuotedTexts(text)) {
            const auto it = reaches_.find(q);
            if (it == reaches_.end()) continue;
            for (const auto& [name, asset] : it->second)
                if (added.insert(name).second) cache.Add(name, asset);
        }
    }

private:
    engine::World* world_ = nullptr;
    std::map<std::string, std::shared_ptr<engine::Asset>, std::less<>> assets_;
    std::map<std::string, std::vector<std::pair<std::string, std::shared_ptr<engine::Asset>>>, std::less<>> reaches_;
};

inline void FuzzDataFile(const std::string& file, const std::uint8_t* data, std::size_t size, const DataLoad& load) {
    static const bool registered = (RegisterTypes(), true);
    (void)registered;
    static const SharedAssets shared(file);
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
    shared.AddReached(text, world.Assets());
    std::vector<engine::LoadError> errors;
    const bool ok = load(world, file, errors);
    CheckLoadErrors(ok, errors, file, text);
}

}  // namespace fuzz
