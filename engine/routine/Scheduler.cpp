#include "engine/routine/Scheduler.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

Scheduler::~Scheduler() {
    for (auto& s : routines_)
        if (s->root) s->root.destroy();
}

RoutineHandle Scheduler::Start(Component& owner, Routine routine, std::uint64_t id) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    std::unique_ptr<RoutineState> state;
    if (!freeStates_.empty()) {
        state = std::move(freeStates_.back());
        freeStates_.pop_back();
        // Field by field: the record keeps its lists' storage for the next routine.
        RoutineState& r = *state;
        r.nestedOwners.clear();
        r.wake = RoutineState::Wake::Frame;
        r.wakeTime = 0.0;
        r.suspendedFrame = 0;
        r.condition = nullptr;
        r.running = false;
        r.finished = false;
        r.stopped = false;
    } else {
        state = std::make_unique<RoutineState>();
    }
    RoutineState& s = *state;
    s.id = id ? id : nextId_++;
    s.owner = &owner;
    s.scheduler = this;
    s.root = h;
    s.current = h;
    h.promise().state = &s;
    routines_.push_back(std::move(state));
    owner.routines_.push_back(&s);
    Resume(s);  // synchronously up to the first co_await
    return RoutineHandle{s.finished || s.stopped ? 0 : s.id};
}

void Scheduler::Resume(RoutineState& s) {
    s.running = true;
    s.current.resume();
    s.running = false;
    if (s.finished || s.stopped) Finish(s);
}

// Ends a routine: its frame (and any nested routine's) is destroyed, never resumed again. A
// routine that is running (it stopped itself, or its step destroyed its owner) leaves its owners
// at once, since they may be freed before the step returns; its frame goes once it suspends.
void Scheduler::Finish(RoutineState& s) {
    s.stopped = true;
    Detach(s);
    needsCompact_ = true;
    if (s.running) return;
    if (s.root) {
        s.root.destroy();
        s.root = {};
    }
}

void Scheduler::Detach(RoutineState& s) {
    auto unlist = [&s](Component& c) {
        auto& list = c.routines_;
        list.erase(std::remove(list.begin(), list.end(), &s), list.end());
    };
    if (s.owner) unlist(*s.owner);
    s.owner = nullptr;
    for (Component* c : s.nestedOwners) unlist(*c);
    s.nestedOwners.clear();
}

bool Scheduler::EnterNested(RoutineState& s, Component& owner) {
    if (s.stopped) return false;
    if (!owner.IsActiveAndEnabled() && (owner.IsBeingDestroyed() || !owner.Owner().ActiveInHierarchy())) {
        owner.GetWorld().log.Warning("a routine awaited a routine of " + owner.Type().name + " on " +
                                     owner.Owner().Path() +
                                     ", which is inactive or being destroyed: the awaiting routine ends");
        return false;
    }
    if (std::find(s.nestedOwners.begin(), s.nestedOwners.end(), &owner) == s.nestedOwners.end())
        owner.routines_.push_back(&s);
    s.nestedOwners.push_back(&owner);
    return true;
}

void Scheduler::LeaveNested(RoutineState& s, Component& owner) {
    auto it = std::find(s.nestedOwners.rbegin(), s.nestedOwners.rend(), &owner);
    if (it == s.nestedOwners.rend()) return;  // the chain was detached already
    s.nestedOwners.erase(std::next(it).base());
    if (std::find(s.nestedOwners.begin(), s.nestedOwners.end(), &owner) == s.nestedOwners.end()) {
        auto& list = owner.routines_;
        list.erase(std::remove(list.begin(), list.end(), &s), list.end());
    }
}

void Scheduler::Stop(Component& owner, RoutineHandle handle) {
    for (RoutineState* s : owner.routines_)
        if (s->id == handle.id) {
            Finish(*s);
            return;
        }
}

void Scheduler::StopAll(Component& owner) {
    const auto list = owner.routines_;
    for (RoutineState* s : list) Finish(*s);
}

std::uint64_t Scheduler::AddInvoke(Component& owner, std::function<void()> fn, float delay, float period) {
    auto e = std::make_unique<InvokeEntry>();
    e->id = nextId_++;
    e->owner = &owner;
    e->fn = std::move(fn);
    e->due = now_ + static_cast<double>(delay);
    e->period = period;
    owner.invokes_.push_back(e.get());
    const std::uint64_t id = e->id;
    invokes_.push_back(std::move(e));
    return id;
}

void Scheduler::CancelInvokes(Component& owner) {
    for (InvokeEntry* e : owner.invokes_) {
        e->cancelled = true;
        e->owner = nullptr;
    }
    owner.invokes_.clear();
    needsCompact_ = true;
}

void Scheduler::RunDue() {
    // Routines and calls added during this pass wait for the next one.
    const std::size_t routineCount = routines_.size();
    for (std::size_t i = 0; i < routineCount; ++i) {
        RoutineState& s = *routines_[i];
        if (s.stopped || s.finished || s.suspendedFrame >= frame_) continue;
        bool due = false;
        switch (s.wake) {
        case RoutineState::Wake::Frame: due = true; break;
        case RoutineState::Wake::Time: due = now_ + kTimeEpsilon >= s.wakeTime; break;
        case RoutineState::Wake::Condition: due = !s.condition || s.condition(); break;
        }
        // A condition may have stopped this very routine (or deactivated its object).
        if (due && !s.stopped && !s.finished && s.root) {
            s.condition = nullptr;
            Resume(s);
        }
    }

    const std::size_t invokeCount = invokes_.size();
    for (std::size_t i = 0; i < invokeCount; ++i) {
        InvokeEntry& e = *invokes_[i];
        if (e.cancelled || now_ + kTimeEpsilon < e.due) continue;
        Component* owner = e.owner;
        if (e.period >= 0.0) {
            // One call per frame at most; a period shorter than the frame runs every frame.
            e.due += std::max(e.period, 1e-9);
            if (e.due + kTimeEpsilon < now_) e.due = now_;
        } else {
            e.cancelled = true;
            needsCompact_ = true;
        }
        // Called in place: cancelling (even its own entry) only marks entries, which are freed
        // in Compact, after this pass.
        if (owner && owner->IsActiveAndEnabled()) e.fn();
        if (e.cancelled && e.owner) {
            auto& list = e.owner->invokes_;
            list.erase(std::remove(list.begin(), list.end(), &e), list.end());
            e.owner = nullptr;
        }
    }

    if (needsCompact_) Compact();
}

void Scheduler::Compact() {
    needsCompact_ = false;
    // Ended records are kept for reuse: starting a routine is frequent (one per item moved).
    std::size_t w = 0;
    for (std::size_t r = 0; r < routines_.size(); ++r) {
        auto& s = routines_[r];
        if (s->stopped && !s->root && !s->running) {
            if (freeStates_.size() < 1024) freeStates_.push_back(std::move(s));
            continue;
        }
        if (w != r) routines_[w] = std::move(s);
        ++w;
    }
    routines_.resize(w);
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](const auto& e) { return e->cancelled; }),
                   invokes_.end());
}

std::size_t Scheduler::RoutineCount() const {
    std::size_t n = 0;
    for (auto& s : routines_)
        if (!s->stopped && !s->finished) ++n;
    return n;
}

std::size_t Scheduler::InvokeCount() const {
    std::size_t n = 0;
    for (auto& e : invokes_)
        if (!e->cancelled) ++n;
    return n;
}

}  // namespace engine
