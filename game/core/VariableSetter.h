#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "game/core/BoolEvent.h"
#include "game/core/BoolVariable.h"
#include "game/core/FloatEvent.h"
#include "game/core/FloatVariable.h"
#include "game/core/GameAsset.h"
#include "game/core/IntEvent.h"
#include "game/core/IntVariable.h"
#include "game/core/Vector2Event.h"
#include "game/core/Vector2Variable.h"
#include "game/core/Vector3Event.h"
#include "game/core/Vector3Variable.h"

struct IntVariableSetter {
    std::shared_ptr<IntVariable> intVariable;
    std::shared_ptr<EventScripts::GameAssets::GameEvents::IntEvent> intEvent;

    static void Describe(engine::Fields<IntVariableSetter>& f);
};

struct FloatVariableSetter {
    std::shared_ptr<FloatVariable> floatVariable;
    std::shared_ptr<FloatEvent> floatEvent;

    static void Describe(engine::Fields<FloatVariableSetter>& f);
};

struct BoolVariableSetter {
    std::shared_ptr<BoolVariable> boolVariable;
    std::shared_ptr<BoolEvent> boolEvent;

    static void Describe(engine::Fields<BoolVariableSetter>& f);
};

struct Vector2VariableSetter {
    std::shared_ptr<Vector2Variable> vector2Variable;
    std::shared_ptr<Vector2Event> vector2Event;

    static void Describe(engine::Fields<Vector2VariableSetter>& f);
};

// The 3D payload lands as (x, y, 0): a 3D variable is set from two components.
struct Vector3VariableSetter {
    std::shared_ptr<Vector3Variable> vector3Variable;
    std::shared_ptr<Vector3Event> vector3Event;

    static void Describe(engine::Fields<Vector3VariableSetter>& f);
};

// Copies the payloads of event channels into variables, one listener per pair whose event is set.
// Activating it again first takes back what the last activation added, so a pair never listens
// twice.
class VariableSetter : public GameAsset {
public:
    std::vector<IntVariableSetter> intVariableSetters;
    std::vector<FloatVariableSetter> floatVariableSetters;
    std::vector<BoolVariableSetter> boolVariableSetters;
    std::vector<Vector2VariableSetter> vector2VariableSetters;
    std::vector<Vector3VariableSetter> vector3VariableSetters;

    void OnLoaded() override;
    // Removes exactly the listeners that OnLoaded added.
    void OnUnloaded() override;

    static void Describe(engine::Fields<VariableSetter>& f);

private:
    // One per listener added: takes it off its event again, if the event still exists.
    std::vector<std::function<void()>> _removals;
};
