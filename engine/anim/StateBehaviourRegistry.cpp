/*
 * Keeps one heap entry per behaviour name and erases none, so returned pointers stay valid as long
 * as the registry.
 */
#include "engine/anim/StateBehaviourRegistry.h"

namespace engine {

StateBehaviourRegistry& StateBehaviourRegistry::Instance() {
    static StateBehaviourRegistry registry;
    return registry;
}

const StateBehaviourType&
StateBehaviourRegistry::Add(std::string name, std::function<std::unique_ptr<StateBehaviour>()> create) {
    auto& slot = types_[name];
    if (!slot) {
        slot = std::make_unique<StateBehaviourType>();
        // The lookup above copied the name into its key, so only now may it be moved from.
        slot->name = std::move(name);
    }
    slot->create = std::move(create);
    return *slot;
}

const StateBehaviourType* StateBehaviourRegistry::Find(std::string_view name) const {
    // The map's std::less<> lets find take the string_view without building a std::string.
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second.get();
}

} // namespace engine
