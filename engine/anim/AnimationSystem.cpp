/*
 * Keeps the list of live animators and evaluates them in the order they were added. An animator
 * that leaves only nulls its slot, so callbacks may create or destroy animators while the list is
 * being walked.
 */
#include "engine/anim/AnimationSystem.h"

#include "engine/anim/Animator.h"

namespace engine {

void AnimationSystem::Add(Animator& animator) {
    if (animator.systemIndex_ >= 0) return;
    animator.systemIndex_ = static_cast<int>(animators_.size());
    animators_.push_back(&animator);
    ++count_;
}

void AnimationSystem::Remove(Animator& animator) {
    const int index = animator.systemIndex_;
    if (index < 0 || static_cast<std::size_t>(index) >= animators_.size()) return;
    animators_[static_cast<std::size_t>(index)] = nullptr;
    animator.systemIndex_ = -1;
    --count_;
    dirty_ = true;
}

void AnimationSystem::Compact() {
    std::size_t w = 0;
    for (Animator* a : animators_) {
        if (!a) continue;
        // Slots move down here, so the index that Remove relies on is rewritten with them.
        a->systemIndex_ = static_cast<int>(w);
        animators_[w++] = a;
    }
    animators_.resize(w);
    dirty_ = false;
}

void AnimationSystem::Update(float frameTime) {
    // A nested call from a callback does nothing; its Compact would shift slots under the running
    // loop.
    if (updating_) return;
    updating_ = true;
    if (dirty_) Compact();
    // Animators created by a callback of this pass join the next one.
    const std::size_t n = animators_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Animator* a = animators_[i];
        if (a && a->IsActiveAndEnabled()) a->Evaluate(frameTime);
    }
    if (dirty_) Compact();
    updating_ = false;
}

} // namespace engine
