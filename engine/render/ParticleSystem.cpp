/*
 * Keeps the play state of a particle effect: whether it runs, for how long, and how often it has
 * started. Play resets the clock and OnFrame advances it until a non-looping system reaches its
 * duration. That end and Stop both go through Finish, which runs the stop action, while
 * OnDeactivate only clears the flag.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/routine/Scheduler.h"

#include <vector>

namespace engine {

void ParticleSystem::Describe(Fields<ParticleSystem>& f) {
    f.Field("playOnAwake", &ParticleSystem::playOnAwake).Field("looping", &ParticleSystem::looping);
    f.Field("duration", &ParticleSystem::duration);
    f.Field("stopAction", &ParticleSystem::stopAction).EnumNames({"None", "Deactivate", "Destroy"});
    f.Field("startColor", &ParticleSystem::startColor).Field("startLifetime", &ParticleSystem::startLifetime);
    f.Field("startSpeed", &ParticleSystem::startSpeed).Field("startSize", &ParticleSystem::startSize);
    f.Field("rateOverTime", &ParticleSystem::rateOverTime).Field("burstCount", &ParticleSystem::burstCount);
    f.Field("gravity", &ParticleSystem::gravity);
    f.Method("Play", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Play));
    f.Method("Stop", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Stop));
}

void ParticleSystem::Play(bool withChildren) {
    if (IsActiveAndEnabled()) {
        playing_ = true;
        time_ = 0.0;
        startFrame_ = GetWorld().time.frameCount;
        ++playCount_;
    }
    if (!withChildren) return;
    std::vector<ParticleSystem*> below;
    Owner().GetComponentsInChildren(below);
    // Play(false) keeps the systems below from walking their own subtrees again, which would
    // restart deeper ones and raise their play counts several times.
    for (ParticleSystem* p : below)
        if (p != this) p->Play(false);
}

void ParticleSystem::Stop(bool withChildren) {
    // Children first: this system's stop action may switch their object off with its own.
    if (withChildren) {
        std::vector<ParticleSystem*> below;
        Owner().GetComponentsInChildren(below);
        // A stop action may destroy systems in the list or this one, so they are held by Ref and
        // looked up again before use.
        const Ref<ParticleSystem> self(this);
        std::vector<Ref<ParticleSystem>> refs(below.begin(), below.end());
        for (auto& r : refs)
            if (ParticleSystem* p = r.Get(); p && p != this) p->Stop(false);
        if (!self) return;
    }
    if (playing_) Finish();
}

void ParticleSystem::Finish() {
    // Cleared before the stop action, so a Stop reached from within it finds nothing left to
    // finish.
    playing_ = false;
    if (stopAction == ParticleStopAction::Deactivate) Owner().SetActive(false);
    if (stopAction == ParticleStopAction::Destroy) GetWorld().Destroy(Owner());
}

void ParticleSystem::OnActivate() {
    if (playOnAwake) Play(false);
}

void ParticleSystem::OnDeactivate() {
    playing_ = false;
}

void ParticleSystem::OnFrame() {
    if (!playing_) return;
    const World& world = GetWorld();
    // Time counts from the frame after the start, so a system started anywhere in frame N has run
    // exactly its duration at the frame whose times since N sum to it.
    if (world.InFrame() && world.time.frameCount == startFrame_) return;
    time_ += static_cast<double>(world.time.deltaTime);
    // With duration 0.5 and frames of 0.25, a start in frame 10 counts 0.25 in frame 11 and
    // finishes in frame 12.
    if (!looping && time_ + Scheduler::kTimeEpsilon >= static_cast<double>(duration)) Finish();
}

} // namespace engine
