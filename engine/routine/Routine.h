#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/routine/Coroutine.h"

namespace engine {

class Scheduler;
class Component;
struct RoutineState;

// A timed routine: a coroutine that waits a frame or some seconds between its steps.
// Started with Component::StartRoutine, it belongs to that component. Another routine may
// `co_await` one as a nested step; the nested routine then runs as part of its caller. A nested
// routine that is a member of another component (`co_await other->Sub()`) makes the whole chain
// belong to that component too while it runs: the chain ends when either is deactivated or
// destroyed, so no frame ever resumes on a freed component.
class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        coro::coroutine_handle<> continuation;
        // The component whose member function made this frame (null for a free function or a
        // lambda): the frame's code may use it, so it must be alive while the frame runs.
        Component* owner = nullptr;

        promise_type() = default;
        // A coroutine's promise is offered the coroutine's arguments, and a member function's
        // object first: that is how a frame learns which component it belongs to.
        // (g++ deduces Self as a reference type here, hence remove_cvref.)
        template <class Self, class... Args>
        explicit promise_type(Self& self, Args&&...) {
            if constexpr (std::is_base_of_v<Component, std::remove_cvref_t<Self>>)
                owner = const_cast<Component*>(static_cast<const Component*>(&self));
        }

        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            coro::coroutine_handle<> await_suspend(coro::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { throw; }

        // Frames come from a small free list: starting a routine is a hot path (one per item moved).
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle Release() { return std::exchange(handle_, {}); }

    // Awaiting a routine runs it inside the caller until it finishes.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    coro::coroutine_handle<> await_suspend(Handle caller) noexcept;
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

// What a routine waits for between two steps.
struct RoutineState {
    enum class Wake { Frame, Time, Condition };

    std::uint64_t id = 0;
    Component* owner = nullptr;
    // Owners of nested frames other than `owner`, innermost last (a component may appear more
    // than once); the routine is listed with each of them while their frames run.
    std::vector<Component*> nestedOwners;
    Scheduler* scheduler = nullptr;
    coro::coroutine_handle<> root;
    coro::coroutine_handle<> current;
    Wake wake = Wake::Frame;
    double wakeTime = 0.0;
    std::uint64_t suspendedFrame = 0;
    std::function<bool()> condition;
    bool running = false;
    bool finished = false;
    bool stopped = false;
};

// Resumes in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Resumes in the first frame in which the frame times summed since the wait began reach
// `seconds` (never in the frame in which the wait began).
struct Wait {
    float seconds;
    explicit Wait(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Resumes in the first later frame in which the condition holds.
struct WaitUntil {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

// Names one started routine so that it can be stopped; stale handles are harmless.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle a, RoutineHandle b) { return a.id == b.id; }
};

}  // namespace engine
