#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class SceneObject;
class Component;
class Asset;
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

// One call wired in data: a method on an object ("SetActive"), on one of its components, or on a
// data asset (a variable's "Increase"), which data names by its file in place of an object.
struct Call {
    Ref<SceneObject> object;
    Ref<Component> component;  // unset: the method is the object's own
    std::shared_ptr<Asset> asset;  // set: the method is the asset's, and object and component are unset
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
