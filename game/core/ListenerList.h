#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "game/core/Callback.h"

// An ordered multicast list: the listeners of an event channel and the actions of the hub.
// The same callback may be listed more than once and is then called once per entry.
template <class... Args>
class ListenerList {
public:
    using Listener = Callback<Args...>;

    void Add(Listener callback) { callbacks_.push_back(std::move(callback)); }

    // Removes the last entry equal to `callback`; nothing when there is none.
    void Remove(const Listener& callback) {
        for (std::size_t i = callbacks_.size(); i-- > 0;)
            if (callbacks_[i] == callback) {
                callbacks_.erase(callbacks_.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }

    // Calls the entries in the order they were added. The raise walks a copy of the list as it was
    // when the raise began: a listener that adds or removes listeners (itself included) changes
    // the next raise, never the one in progress.
    void Invoke(Args... args) const {
        if (callbacks_.empty()) return;
        const std::vector<Listener> snapshot = callbacks_;
        for (const Listener& callback : snapshot) callback(args...);
    }

    bool Contains(const Listener& callback) const {
        for (const Listener& c : callbacks_)
            if (c == callback) return true;
        return false;
    }
    std::size_t Count() const { return callbacks_.size(); }
    bool Empty() const { return callbacks_.empty(); }
    explicit operator bool() const { return !callbacks_.empty(); }
    void Clear() { callbacks_.clear(); }

private:
    std::vector<Listener> callbacks_;
};
