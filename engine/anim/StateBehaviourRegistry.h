#pragma once

#include "engine/anim/StateBehaviour.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

struct StateBehaviourType {
    std::string name;
    std::function<std::unique_ptr<StateBehaviour>()> create;
};

// The behaviour classes that graphs may name, by name. Like the TypeRegistry it holds metadata
// only (no game state), so it is process-wide. The game registers its classes before any graph
// is loaded: graphs check behaviour names at load and keep the entries they resolved.
class StateBehaviourRegistry {
public:
    static StateBehaviourRegistry& Instance();

    // Registering a name again replaces its class; the entry keeps its address, so graphs loaded
    // earlier create the new class from then on.
    template <class T> const StateBehaviourType& Register(std::string name) {
        static_assert(std::is_base_of_v<StateBehaviour, T>, "a state behaviour derives from StateBehaviour");
        static_assert(std::is_default_constructible_v<T>, "a state behaviour is made without arguments");
        return Add(std::move(name), [] { return std::unique_ptr<StateBehaviour>(new T()); });
    }

    const StateBehaviourType* Find(std::string_view name) const;

private:
    const StateBehaviourType& Add(std::string name, std::function<std::unique_ptr<StateBehaviour>()> create);

    std::map<std::string, std::unique_ptr<StateBehaviourType>, std::less<>> types_;
};

} // namespace engine
