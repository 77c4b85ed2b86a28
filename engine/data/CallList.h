#pragma once

#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class SceneObject;
class Component;
struct MethodInfo;

// The constant argument of a scene-set call: at most one bool, int, float or string.
struct CallArg {
    enum class Kind { None, Bool, Int, Float, String };
    Kind kind = Kind::None;
    bool b = false;
    int i = 0;
    float f = 0.0f;
    std::string s;
};

// One call wired in data: a method on an object ("SetActive") or on one of its components.
struct Call {
    Ref<SceneObject> object;
    Ref<Component> component;  // unset: the method is the object's own
    const MethodInfo* method = nullptr;
    CallArg arg;
};

// A scene-set call list. Invoke runs every call in order; a call whose target is gone is skipped.
struct CallList {
    std::vector<Call> calls;

    void Invoke() const;
    bool Empty() const { return calls.empty(); }
};

// Methods that data may call on a scene object itself (not on a component).
const std::vector<MethodInfo>& SceneObjectMethods();

}  // namespace engine
