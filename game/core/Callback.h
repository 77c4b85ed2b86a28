#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "engine/core/Ref.h"

// One entry of a listener list: a target and what to call on it. Equality is what removal needs:
// two callbacks are equal when they name the same target and the same method (or key), however
// each was made, so a listener can remove itself with a freshly built callback.
//
// An engine object as target is held by a weak handle: once it is destroyed the callback stays
// in its list but is no longer called, instead of calling into freed memory. Its identity is the
// object's handle anchor, which outlives the object while this callback holds it, so a new object
// allocated at the same address never compares equal to a stale entry.
template <class... Args>
class Callback {
public:
    using Function = std::function<void(Args...)>;

    Callback() = default;

    // A method of `target`: Callback(this, &ScoreBoard::OnScoreAdded).
    template <class C, class Method, class = std::enable_if_t<std::is_member_function_pointer_v<Method>>>
    Callback(C* target, Method method) {
        static_assert(sizeof(Method) <= kMethodBytes, "member function pointer larger than expected");
        static_assert(std::is_invocable_v<Method, C*, Args...>, "the method does not take this payload");
        SetTarget(target);
        methodType_ = &typeid(Method);
        std::memcpy(method_, &method, sizeof(Method));
        fn_ = [target, method](Args... args) { (target->*method)(args...); };
    }

    // A function (usually a lambda) acting for `target`; `key` tells it apart from the target's
    // other functions, since a lambda has no identity of its own.
    template <class C>
    Callback(C* target, std::uintptr_t key, Function fn)
        : fn_(std::move(fn)) {
        SetTarget(target);
        methodType_ = &typeid(KeyTag);
        std::memcpy(method_, &key, sizeof(key));
    }

    // A free function: equal to every other callback of the same function.
    Callback(void (*fn)(Args...))
        : fn_(fn) {
        methodType_ = &typeid(fn);
        std::memcpy(method_, &fn, sizeof(fn));
    }

    void operator()(Args... args) const {
        if (!IsAlive()) return;
        fn_(args...);
    }

    // False for an empty callback and for one whose engine-object target was destroyed.
    bool IsAlive() const {
        if (!fn_) return false;
        return !guard_.IsAssigned() || static_cast<bool>(guard_);
    }

    friend bool operator==(const Callback& a, const Callback& b) {
        if (a.identity_ != b.identity_) return false;
        if (!a.methodType_ || !b.methodType_) return a.methodType_ == b.methodType_;
        return *a.methodType_ == *b.methodType_ && std::memcmp(a.method_, b.method_, kMethodBytes) == 0;
    }
    friend bool operator!=(const Callback& a, const Callback& b) { return !(a == b); }

private:
    struct KeyTag {};
    static constexpr std::size_t kMethodBytes = 4 * sizeof(void*);

    template <class C>
    void SetTarget(C* target) {
        if constexpr (std::is_base_of_v<engine::Object, std::remove_cv_t<C>>) {
            guard_ = engine::RefBase(target);
            identity_ = guard_.GetAnchor();
        } else {
            identity_ = static_cast<const void*>(target);
        }
    }

    Function fn_;
    engine::RefBase guard_;
    const void* identity_ = nullptr;
    const std::type_info* methodType_ = nullptr;
    unsigned char method_[kMethodBytes] = {};
};
