#pragma once

#include <string>
#include <vector>

#include "engine/core/Scenes.h"
#include "engine/data/LoadError.h"

namespace engine {

class World;
class SceneObject;
struct TemplateUse;

// The builder of a scene described by a JSON file under the data root.
SceneBuilder JsonScene(const std::string& file);

// Reads a scene list file ({"scenes": ["scenes/loader.json", ...]}) into the world's scene list.
bool LoadSceneList(World& world, const std::string& file, std::vector<LoadError>& errors);

// Builds a scene's objects without bringing them to life, reports every problem, and removes
// them again: the check an application runs on every scene before the first frame.
bool CheckScene(World& world, const std::string& file, std::vector<LoadError>& errors);

// Builds the objects of a scene file into the world, under construction (the caller finishes
// them). On any problem nothing stays and false is answered.
bool BuildScene(World& world, const std::string& file, std::vector<LoadError>& errors);

// Builds a template file as a template tree, with its parameters' defaults or the values of `use`;
// used by the asset cache.
SceneObject* BuildTemplate(World& world, const std::string& file, std::vector<LoadError>& errors,
                           const TemplateUse* use = nullptr);

// Reads a JSON asset file ({"type": "VoidEvent", field: value, ...}).
std::shared_ptr<class Asset> BuildJsonAsset(World& world, const std::string& file, std::vector<LoadError>& errors);

}  // namespace engine
