#pragma once

#include <map>
#include <queue>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

namespace engine {
class SceneObject;
}

// Ready-made, inactive copies of templates by tag, for short-lived objects (money labels, effects
// on the user interface, leaderboard rows) that are reused instead of created and destroyed. A
// handed-out object is back in use once its user deactivates it; nothing is returned explicitly.
class PoolSystem : public engine::Component {
public:
    struct Pool {
        std::string tag;
        engine::Ref<engine::SceneObject> prefab;  // a template
        int size = 0;

        static void Describe(engine::Fields<Pool>& f);
    };

    // The first pool component created; a later one builds its own pools but does not replace it.
    static inline engine::Ref<PoolSystem> instance;

    std::vector<Pool> pools;
    // Every object of a tag, in the order of its next turn. An object stays listed while in use:
    // handing it out moves it to the back at once.
    std::map<std::string, std::queue<engine::Ref<engine::SceneObject>>> poolDictionary;

    // The next free object of the tag, re-parented to `parent` (null: the scene root) keeping its
    // world position, and activated; it keeps whatever its last user left on it. An object found
    // still active is dropped from the pool for good. When nothing of the tag is free, the pool
    // grows by one copy of its template. Null only for a tag without a pool (logged) or a pool
    // without a template.
    engine::SceneObject* SpawnFromPool(const std::string& tag, engine::SceneObject* parent = nullptr);

    static void Describe(engine::Fields<PoolSystem>& f);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    engine::SceneObject* MakeCopy(const engine::SceneObject& prefab);

    std::map<std::string, engine::Ref<engine::SceneObject>> _prefabs;
};
