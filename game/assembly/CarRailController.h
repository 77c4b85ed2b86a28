#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

namespace engine {
class Collider;
class SwayChain;
} // namespace engine

class CarController;
class RailController;

// A car's mover along its rail. Once a second it looks at the car's stage and, when the place of
// that stage is free, takes it, frees the place behind and slides the car there; on arrival it
// opens the place's station.
class CarRailController : public engine::Component {
public:
    static constexpr float kCheckPeriod = 1.0f;
    static constexpr float kMoveTime = 0.5f;

    engine::Ref<CarController> carController;
    engine::Ref<engine::SwayChain> carSwayChain;
    engine::Ref<engine::Collider> SwayChainCollider;
    // The place the car stands on, or is moving onto (-1 before it has one).
    int _placeIndex = -1;
    bool _isMoving = false;

    static void Describe(engine::Fields<CarRailController>& f);

    void CarStateChanged();
    void RemoveColiider();

    // The car's first move, spawn place to engine place, made by the car's build progress on its
    // first frame; false (nothing done) when the engine place is held.
    bool MoveOntoFirstPlace();
    // Where the car stands before any move.
    void StandOn(int placeIndex) { _placeIndex = placeIndex; }

    void OnFirstFrame() override;

private:
    // The car's build progress: the one found on the first frame, or the car's own before then
    // (the first move is made from the build progress's own first frame).
    CarController* Build() const;
    // Reserves `target`, frees the place behind, and slides the car there.
    bool MoveTo(RailController& rail, int target);
    void Arrived(int place);
};
