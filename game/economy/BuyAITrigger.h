#pragma once

#include "game/economy/BuyZone.h"

// The buy zone of a hired worker: the worker already stands in the scene, and the animation
// trigger "bought" sets it to work, at the purchase and again on every later load. A worker the
// scene keeps hidden until the hire is shown first.
class BuyAITrigger : public BuyZone {
public:
    engine::Ref<engine::SceneObject> AI_;

    static void Describe(engine::Fields<BuyAITrigger>& f);

    engine::Routine PlaceActivateWithScale() override;
};
