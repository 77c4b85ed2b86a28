#pragma once

#include <string>

namespace engine {

class World;
class SceneObject;

// The loaded objects as JSON text, for tests and tools: every object (depth-first from each root)
// with its path, active flag, tag and world position, and each component with its type, enabled
// flag and registered fields. Handles appear as object paths (a template as its file, a component
// as {"object", "component"}), assets as their files.
std::string DumpWorldJson(const World& world);
std::string DumpObjectJson(const SceneObject& object);

}  // namespace engine
