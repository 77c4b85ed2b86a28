/*
 * Answers requests for assets and templates from maps, building on the first request and
 * remembering failures as well as results, so a broken file yields null later without being read
 * or reported again. An asset's extension picks its builder: ".json" goes to the data builder,
 * others to the registered loaders. Templates are kept per file and parameter values, and the file
 * being built is marked so that a cycle ends in an error.
 */
#include "engine/data/AssetCache.h"

#include <map>

#include "engine/core/LoaderAccess.h"
#include "engine/core/World.h"
#include "engine/data/SceneFiles.h"

namespace engine {

namespace {
// A function-local static exists from its first use, so registration works even during static
// initialization. All worlds share it.
std::map<std::string, AssetCache::FileLoader>& FileLoaders() {
    static std::map<std::string, AssetCache::FileLoader> loaders;
    return loaders;
}

// Keeps the dot: "art/hero.png" gives ".png", so loaders must be registered with it.
std::string ExtensionOf(const std::string& file) {
    const auto dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : file.substr(dot);
}
}  // namespace

void AssetCache::RegisterFileLoader(const std::string& extension, FileLoader loader) {
    FileLoaders()[extension] = std::move(loader);
}

AssetCache::AssetCache(World& world) : world_(world) {}

AssetCache::~AssetCache() {
    // Assets hear of the unload while the templates still exist; the maps hold both until this
    // body ends.
    for (auto& [file, asset] : assets_)
        if (asset) asset->OnUnloaded();
    for (auto& [file, t] : templates_)
        if (t) LoaderAccess::DiscardNow(world_, *t);
}

std::string AssetCache::FullPath(const std::string& file) const {
    if (!file.empty() && file[0] == '/') return file;
    return dataRoot_.empty() ? file : dataRoot_ + "/" + file;
}

std::shared_ptr<Asset> AssetCache::LoadAsset(const std::string& file, std::vector<LoadError>& errors) {
    // Looked up before failed_, so an asset given to Add is found even after a failed load.
    if (auto it = assets_.find(file); it != assets_.end()) return it->second;
    if (failed_.count(file)) return nullptr;  // reported once, where it was first named
    std::shared_ptr<Asset> asset;
    const std::string ext = ExtensionOf(file);
    if (ext == ".json") {
        asset = BuildJsonAsset(world_, file, errors);
    } else if (auto it = FileLoaders().find(ext); it != FileLoaders().end()) {
        std::string error;
        asset = it->second(FullPath(file), error);
        if (asset) asset->path = file;
        else errors.push_back({file, "", error.empty() ? "cannot be loaded" : error});
    } else {
        errors.push_back({file, "", "no loader for files of type \"" + ext + "\""});
    }
    if (!asset) {
        failed_[file] = true;
        return nullptr;
    }
    assets_[file] = asset;
    return asset;
}

SceneObject* AssetCache::LoadTemplate(const std::string& file, std::vector<LoadError>& errors,
                                      const TemplateUse* use) {
    if (use && use->with.empty()) use = nullptr;
    // A newline cannot stand in a file name the data names, so the key cannot meet a plain file's.
    const std::string key = use ? file + "\n" + use->with : file;
    if (auto it = templates_.find(key); it != templates_.end()) return it->second;
    if (failed_.count(key)) return nullptr;
    // Keyed by file, not by key: a template naming itself with ever new values would otherwise
    // never stop.
    if (loading_.count(file)) {
        errors.push_back({file, "", "the template names itself, directly or through other templates"});
        return nullptr;
    }
    loading_[file] = true;
    SceneObject* t = BuildTemplate(world_, file, errors, use);
    loading_.erase(file);
    if (!t) {
        failed_[key] = true;
        return nullptr;
    }
    templates_[key] = t;
    return t;
}

// Replaces an earlier entry of that name; `asset` must not be null.
void AssetCache::Add(const std::string& file, std::shared_ptr<Asset> asset) {
    asset->path = file;
    assets_[file] = std::move(asset);
}

}  // namespace engine
