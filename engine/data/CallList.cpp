#include "engine/data/CallList.h"

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Asset.h"
#include "engine/data/Fields.h"

namespace engine {

void CallList::Invoke() const {
    // A call may change this very list (a listener wiring another); run the calls as they were.
    const auto copy = calls;
    for (const auto& call : copy) {
        if (!call.method) continue;
        if (call.asset) {
            call.method->invoke(*call.asset, call.arg);
        } else if (call.component.IsAssigned()) {
            if (Component* c = call.component.Get()) call.method->invoke(*c, call.arg);
        } else if (SceneObject* o = call.object.Get()) {
            call.method->invoke(*o, call.arg);
        }
    }
}

const std::vector<MethodInfo>& SceneObjectMethods() {
    static const std::vector<MethodInfo> methods = {
        {"SetActive", CallArg::Kind::Bool,
         [](Object& o, const CallArg& a) { static_cast<SceneObject&>(o).SetActive(a.b); }},
    };
    return methods;
}

}  // namespace engine
