#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

namespace engine {
class SceneObject;
class Animator;
} // namespace engine

class StackSystem;
class MaterialPlaceController;

// The delivery truck of a material place. Every 10 s it looks at the pile; when it holds fewer
// than maxPackageCount items the truck drives out, throws a whole batch of maxPackageCount
// packages onto the pile one after another and drives back. Its StackSystem is the pile's grid.
class TruckController : public engine::Component {
public:
    static constexpr float kDriveDistance = 3.2f;
    static constexpr float kDriveDuration = 1.0f;
    static constexpr float kPauseBeforeThrow = 0.2f;
    static constexpr float kThrowDuration = 0.4f;
    static constexpr float kThrowHeight = 0.4f;

    engine::Ref<engine::SceneObject> instantiatePos;
    engine::Ref<engine::SceneObject> materialPrefab;
    engine::Ref<StackSystem> _stackSystem;
    bool isTruckAlreadyMoving = false;
    int createdPackageCount = 0;
    int maxPackageCount = 10;
    engine::Ref<MaterialPlaceController> _materialPlaceController;
    engine::Ref<engine::Animator> anim;

    static void Describe(engine::Fields<TruckController>& f);

    void TruckMovement();
    engine::Routine DropPackages();
    void TruckGoFirstPlace();

    void OnCreate() override;
    void OnFirstFrame() override;

private:
    void PackageLanded(engine::Ref<engine::SceneObject> package);
};
