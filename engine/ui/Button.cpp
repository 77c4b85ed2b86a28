/*
 * Keeps a button's listeners and runs them on a click. Click wraps Invoke and then plays the cue;
 * Invoke runs the onClick calls first and then the listeners by token, looking each one up again
 * because an earlier call may have changed the list.
 */
#include "engine/ui/Button.h"

#include "engine/audio/AudioEvents.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

void Button::Describe(Fields<Button>& f) {
    f.Field("interactable", &Button::interactable).Field("onClick", &Button::onClick);
    f.Field("clickCue", &Button::clickCue);
    f.Method("Invoke", &Button::Invoke).Method("SetInteractable", &Button::SetInteractable);
}

Button::ListenerToken Button::AddListener(std::function<void()> fn, const Object* owner) {
    // Tokens start at 1 and are not reused. The last field remembers that an owner was given,
    // since an owner reference that has gone empty looks the same as none.
    listeners_.push_back({++lastToken_, std::move(fn), RefBase(owner), owner != nullptr});
    return lastToken_;
}

void Button::RemoveListener(ListenerToken token) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
        if (it->token == token) {
            listeners_.erase(it);
            return;
        }
}

void Button::Invoke() {
    // Listeners may add or remove listeners, or destroy this very button: run the list as it was,
    // skipping entries removed meanwhile, and stop once the button itself is gone.
    const Ref<Button> self(this);
    onClick.Invoke();
    if (!self) return;
    std::vector<ListenerToken> order;
    order.reserve(listeners_.size());
    for (const auto& l : listeners_)
        order.push_back(l.token);
    for (ListenerToken token : order) {
        Button* b = self.Get();
        if (!b) return;
        auto it = b->listeners_.begin();
        while (it != b->listeners_.end() && it->token != token)
            ++it;
        if (it == b->listeners_.end()) continue;
        if (it->bound && !it->owner) {
            b->listeners_.erase(it);
            continue;
        }
        // Copied because a listener that removes itself would otherwise destroy the function while
        // it runs.
        const auto fn = it->fn;
        fn();
    }
}

} // namespace engine

namespace engine {

void Button::Click() {
    World& world = GetWorld();
    // The world and the cue are taken before the calls, which may destroy this button.
    const std::string cue = clickCue;
    Invoke();
    AudioEvents::Of(world).Play(cue, 1.0f, 1.0f, world.time.frameCount);
}

} // namespace engine
