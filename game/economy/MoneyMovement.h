#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

namespace engine {
class SceneObject;
}

// Sits on every money bill and flies it to whoever collected it: a short rise with a tumble and a
// swell, a pause, then a dive into the collector while it shrinks, and the bill is destroyed. A
// flight is one-way and happens once; a second start is ignored.
class MoneyMovement : public engine::Component {
public:
    // Bound of the random horizontal scatter of a bill's rise target, on x and z.
    static constexpr float MaxExclusive = 0.25f;

    // True from the start of the flight on; the bill then belongs to no pile.
    bool flying = false;
    // The pile's pop-in scaling of this bill, run on the pile: the pile stops it when the flight
    // begins, so that only the flight scales the bill.
    engine::RoutineHandle placing;

    static void Describe(engine::Fields<MoneyMovement>& f);

    void MoneyCollectedMovement(engine::Ref<engine::SceneObject> player);
    // The flight, about 0.75 s: rise 0.25 s, pause 0.15 s, dive 0.25 s, destroyed 0.1 s later.
    engine::Routine MoneyStartGoingUp(engine::Ref<engine::SceneObject> player);
};
