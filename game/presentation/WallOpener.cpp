/*
 * Drives the first blend shape of a skinned mesh between 0 and kOpenWeight, with one routine for
 * each customer contact. An enter starts a rising run and an exit a falling one; a new run does
 * not cancel those under way, so several can write the weight in the same frame. A guard object in
 * each routine keeps the two state counters.
 */
#include "game/presentation/WallOpener.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/SkinnedMesh.h"
#include "game/core/TagManager.h"

#include <algorithm>

namespace {

// Counts a running routine for as long as its frame lives, however it ends.
class Running {
public:
    // The counter comes as a pointer to member, so one guard serves openings and closings alike.
    // The door is held by reference because the routine's frame may outlive it.
    Running(engine::Ref<WallOpener> door, int WallOpener::*counter)
        : door_(std::move(door)), counter_(counter) {
        if (WallOpener* d = door_.Get()) ++(d->*counter_);
    }
    ~Running() {
        if (WallOpener* d = door_.Get()) --(d->*counter_);
    }
    // A copy would count down twice for one count up.
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    engine::Ref<WallOpener> door_;
    int WallOpener::*counter_;
};

float Weight(float elapsedTime) {
    return WallOpener::kOpenWeight * std::clamp(elapsedTime, 0.0f, 1.0f);
}

} // namespace

void WallOpener::Describe(engine::Fields<WallOpener>& f) {
    f.State("openings", &WallOpener::openings).State("closings", &WallOpener::closings);
}

void WallOpener::OnFirstFrame() {
    skmr = Owner().GetComponent<engine::SkinnedMesh>();
}

void WallOpener::OnTriggerEnter(engine::Collider& other) {
    if (!other.Owner().CompareTag(TagManager::CUSTOMER_TAG)) return;
    StartRoutine(OpenTheDoor());
}

void WallOpener::OnTriggerExit(engine::Collider& other) {
    if (!other.Owner().CompareTag(TagManager::CUSTOMER_TAG)) return;
    StartRoutine(CloseTheDoor());
}

engine::Routine WallOpener::OpenTheDoor() {
    const engine::Ref<WallOpener> self(this);
    Running running(self, &WallOpener::openings);
    float elapsedTime = 0.0f;
    while (elapsedTime < 1.0f) {
        WallOpener* door = self.Get();
        engine::SkinnedMesh* mesh = door ? door->skmr.Get() : nullptr;
        if (!mesh) co_return;
        // The frame time, also when the first step runs inside the physics step of the contact.
        elapsedTime += door->GetWorld().time.unscaledDeltaTime;
        mesh->SetBlendShapeWeight(0, Weight(elapsedTime));
        co_await engine::NextFrame{};
    }
}

engine::Routine WallOpener::CloseTheDoor() {
    const engine::Ref<WallOpener> self(this);
    Running running(self, &WallOpener::closings);
    float elapsedTime = 1.0f;
    while (elapsedTime > 0.0f) {
        WallOpener* door = self.Get();
        engine::SkinnedMesh* mesh = door ? door->skmr.Get() : nullptr;
        if (!mesh) co_return;
        // Unscaled time keeps the closing at one second whatever the game's time scale is.
        elapsedTime -= door->GetWorld().time.unscaledDeltaTime;
        mesh->SetBlendShapeWeight(0, Weight(elapsedTime));
        co_await engine::NextFrame{};
    }
}
