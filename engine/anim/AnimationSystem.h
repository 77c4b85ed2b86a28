#pragma once

#include <cstddef>
#include <vector>

namespace engine {

class World;
class Animator;

// Frame step 7: evaluates every active, enabled animator once, in the order they were created.
// Animators list themselves when created and leave when destroyed.
class AnimationSystem {
public:
    explicit AnimationSystem(World& world) : world_(world) {}
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    void Update(float frameTime);
    // Created animators not yet destroyed (active or not).
    std::size_t AnimatorCount() const { return count_; }

private:
    friend class Animator;
    void Add(Animator& animator);
    void Remove(Animator& animator);
    void Compact();

    [[maybe_unused]] World& world_;
    std::vector<Animator*> animators_; // null where one left; compacted between passes
    std::size_t count_ = 0;
    bool dirty_ = false;
    bool updating_ = false;
};

} // namespace engine
