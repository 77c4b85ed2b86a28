#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

namespace engine {
class SceneObject;
class Animator;
class Collider;
} // namespace engine

// A bin for whatever the player no longer wants: standing in it with a loaded stack opens the lid
// and throws the top item in every _waitTime seconds.
class TrashCanController : public engine::Component {
public:
    static constexpr float kThrowDuration = 0.25f;
    static constexpr float kThrowHeight = 0.5f;
    static constexpr float kDestroyDelay = 0.3f;

    engine::Ref<engine::SceneObject> trashPos;
    engine::Ref<engine::Animator> anim;
    // Kept across visits: time gathered on one visit counts towards the next throw.
    float _time = 0.0f;
    float _waitTime = 0.3f;

    static void Describe(engine::Fields<TrashCanController>& f);

    void OnFirstFrame() override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};
