#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/CallList.h"
#include "engine/data/Fields.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// A clickable rectangle. A click runs the scene-set onClick calls, then the listeners added in
// code, in the order they were added. The UI system delivers a click only to an active, enabled,
// interactable button (press and release on it); Invoke() itself runs unconditionally, as a
// scene-set call would.
class Button : public Component {
public:
    using ListenerToken = std::uint64_t;

    bool interactable = true;
    CallList onClick;
    // The sound a player's click makes (empty: none). Played after the click's calls, so that
    // switching the sound on is heard and switching it off is not.
    std::string clickCue = "click";

    static void Describe(Fields<Button>& f);

    // `owner`, when given, bounds the listener's life: once that object or component is
    // destroyed the listener is dropped instead of called, so a destroyed listener never runs.
    ListenerToken AddListener(std::function<void()> fn, const Object* owner = nullptr);
    void RemoveListener(ListenerToken token);
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t ListenerCount() const { return listeners_.size(); }

    void Invoke();
    // A player's click: Invoke, then the click's sound.
    void Click();

    bool IsInteractable() const { return interactable; }
    void SetInteractable(bool value) { interactable = value; }
    // What a player could press now: active, enabled and interactable.
    bool CanBeClicked() const { return interactable && IsActiveAndEnabled(); }

private:
    struct Listener {
        ListenerToken token;
        std::function<void()> fn;
        RefBase owner;
        bool bound;
    };
    std::vector<Listener> listeners_;
    ListenerToken lastToken_ = 0;
};

} // namespace engine
