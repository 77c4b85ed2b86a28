#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/Asset.h"
#include "engine/data/LoadError.h"

namespace engine {

class World;
class SceneObject;

// The parameter values a template copy is made with (the "with" of its entry) and where they were
// written, for the messages about them.
struct TemplateUse {
    std::string with;  // the values as JSON text with its keys in order; "" for the template's defaults
    std::string file;
    std::string place;
};

// The world's loaded data: assets and templates by their file under the data root, each
// loaded once. Problems are reported with the file, the place inside it and what was expected.
class AssetCache {
public:
    // Makes an asset from a file that is not JSON (a PNG picture, say), by file extension.
    using FileLoader = std::function<std::shared_ptr<Asset>(const std::string& fullPath, std::string& error)>;
    static void RegisterFileLoader(const std::string& extension, FileLoader loader);

    explicit AssetCache(World& world);
    ~AssetCache();

    void SetDataRoot(std::string dir) { dataRoot_ = std::move(dir); }
    const std::string& DataRoot() const { return dataRoot_; }
    std::string FullPath(const std::string& file) const;

    // Null when the file cannot be loaded; the problems are added to `errors`.
    std::shared_ptr<Asset> LoadAsset(const std::string& file, std::vector<LoadError>& errors);
    // A template with its parameters' defaults, or with the values of `use`: each set of values
    // makes a tree of its own, built once.
    SceneObject* LoadTemplate(const std::string& file, std::vector<LoadError>& errors, const TemplateUse* use = nullptr);
    template <class T>
    std::shared_ptr<T> Load(const std::string& file, std::vector<LoadError>& errors) {
        return std::dynamic_pointer_cast<T>(LoadAsset(file, errors));
    }

    // Registers an asset made in code under a file name, as if it had been loaded.
    void Add(const std::string& file, std::shared_ptr<Asset> asset);

private:
    World& world_;
    std::string dataRoot_ = "data";
    std::map<std::string, std::shared_ptr<Asset>> assets_;
    std::map<std::string, SceneObject*> templates_;
    std::map<std::string, bool> failed_;
    std::map<std::string, bool> loading_;
};

}  // namespace engine
