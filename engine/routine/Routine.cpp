#include "engine/routine/Routine.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "engine/routine/Scheduler.h"

namespace engine {

namespace {

// Coroutine frames are recycled through free lists of 64-byte size classes up to 1 KiB; larger
// frames go to the heap. One list per thread keeps it lock-free (routines live on the frame thread).
constexpr std::size_t kClassBytes = 64;
constexpr std::size_t kClasses = 16;

struct FreeLists {
    std::vector<void*> lists[kClasses];
    ~FreeLists() {
        for (auto& l : lists)
            for (void* p : l) ::operator delete(p);
    }
};

FreeLists& Lists() {
    thread_local FreeLists lists;
    return lists;
}

std::size_t ClassOf(std::size_t size) { return (size + kClassBytes - 1) / kClassBytes - 1; }

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c >= kClasses) return ::operator new(size);
    auto& list = Lists().lists[c];
    if (!list.empty()) {
        void* p = list.back();
        list.pop_back();
        return p;
    }
    return ::operator new((c + 1) * kClassBytes);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    const std::size_t c = ClassOf(size);
    if (c >= kClasses) {
        ::operator delete(p);
        return;
    }
    auto& list = Lists().lists[c];
    if (list.size() < 4096) {
        list.push_back(p);
        return;
    }
    ::operator delete(p);
}

coro::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    coro::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation) {
        if (p.state) {
            p.state->current = p.continuation;
            if (p.owner && p.owner != p.state->owner) p.state->scheduler->LeaveNested(*p.state, *p.owner);
        }
        return p.continuation;
    }
    if (p.state) p.state->finished = true;
    return coro::noop_coroutine();
}

coro::coroutine_handle<> Routine::await_suspend(Handle caller) noexcept {
    promise_type& child = handle_.promise();
    RoutineState* s = caller.promise().state;
    child.state = s;
    child.continuation = caller;
    if (s) {
        if (child.owner && child.owner != s->owner && !s->scheduler->EnterNested(*s, *child.owner)) {
            // The nested routine's component cannot run it: the chain ends here, once the caller
            // has suspended (its frame, and the unstarted nested one with it, are then destroyed).
            s->stopped = true;
            return coro::noop_coroutine();
        }
        s->current = handle_;
    }
    return handle_;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    RoutineState* s = h.promise().state;
    if (!s) return;
    s->current = h;
    s->wake = RoutineState::Wake::Frame;
    s->suspendedFrame = s->scheduler->Frame();
}

void Wait::await_suspend(Routine::Handle h) const noexcept {
    RoutineState* s = h.promise().state;
    if (!s) return;
    s->current = h;
    s->wake = RoutineState::Wake::Time;
    s->wakeTime = s->scheduler->Now() + static_cast<double>(seconds);
    s->suspendedFrame = s->scheduler->Frame();
}

void WaitUntil::await_suspend(Routine::Handle h) noexcept {
    RoutineState* s = h.promise().state;
    if (!s) return;
    s->current = h;
    s->wake = RoutineState::Wake::Condition;
    s->condition = std::move(condition);
    s->suspendedFrame = s->scheduler->Frame();
}

}  // namespace engine
