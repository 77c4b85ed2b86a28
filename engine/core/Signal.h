#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

// A list of engine notifications (scene loaded, pointer events). Connect answers a token for
// Disconnect. Emitting copies the list first, so listeners may connect or disconnect freely.
template <class... Args>
class Signal {
public:
    using Token = std::uint64_t;

    Token Connect(std::function<void(Args...)> fn) {
        listeners_.push_back({++last_, std::move(fn)});
        return last_;
    }
    void Disconnect(Token token) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
            if (it->token == token) {
                listeners_.erase(it);
                return;
            }
    }
    void Emit(Args... args) const {
        const auto copy = listeners_;
        for (const auto& l : copy) {
            if (!Contains(l.token)) continue;  // disconnected by an earlier listener of this emit
            l.fn(args...);
        }
    }
    std::size_t Count() const { return listeners_.size(); }

private:
    struct Listener {
        Token token;
        std::function<void(Args...)> fn;
    };
    bool Contains(Token t) const {
        for (const auto& l : listeners_)
            if (l.token == t) return true;
        return false;
    }
    std::vector<Listener> listeners_;
    Token last_ = 0;
};

}  // namespace engine
