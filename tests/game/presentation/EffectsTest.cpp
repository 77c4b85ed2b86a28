/*
 * Checks the effects shown over the interface: confetti that follows the level events, and pooled
 * particle effects spawned by an event with a tag, a position and a scale. EffectsRig builds the
 * game state first, lets it load its saved level, and only then creates the pool, because that
 * load replaces the scene's objects. Events act at once, so most checks follow an Invoke directly;
 * frames are stepped only where a load or a particle duration has to pass.
 */
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/UIParticleRenderer.h"
#include "game/core/Events.h"
#include "game/core/PoolSystem.h"
#include "game/core/UIManager.h"
#include "game/presentation/UICameraController.h"
#include "game/presentation/VfxManager.h"

#include <gtest/gtest.h>

using engine::ParticleStopAction;
using engine::ParticleSystem;
using engine::SceneObject;
using engine::vec3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

bool BuildEmpty(engine::World& world, std::vector<std::string>&) {
    world.NewObjectUnderConstruction("Floor", nullptr);
    return true;
}

ParticleSystem& AddSystem(SceneObject& o, float duration) {
    auto& system = o.AddComponent<ParticleSystem>();
    // Neither started by activation nor repeated: a system that plays was told to, and it ends by
    // its own duration, which the frame counts in the tests rely on.
    system.playOnAwake = false;
    system.looping = false;
    system.duration = duration;
    return system;
}

// The game state with the interface effects under it, and a game scene's pool of effects.
struct EffectsRig {
    engine::World world;
    SceneObject* game = nullptr;
    SceneObject* confetti = nullptr;
    // Declared after the world because its initialiser creates the template in it.
    SceneObject& burst = world.CreateTemplate("Burst");

    EffectsRig() {
        Events::Clear();
        world.log.enabled = false;
        world.Store().SetInt("baslangicpara", 1);
        world.scenes.SetList({{"first", BuildEmpty}, {"second", BuildEmpty}});
        world.scenes.LoadScene(0);
        game = &world.CreateObject("Game");
        game->AddComponent<Managers::UIManager>();
        confetti = &world.CreateObject("Confetti", game);
        confetti->SetActive(false);
        world.CreateObject("UICamera", game).AddComponent<UICameraController>()._particleConfetiEffect =
            confetti;
        game->AddComponent<VfxManager>();
        Frames(4); // the game state loads its saved level, which replaces the scene's objects

        // The effect: its own system, a first child with one, a second child without, a third with.
        AddSystem(burst, 0.5f);
        // Shorter than the effect's own 0.5 s, so that the child ends first and can be seen going
        // off while the whole is still on.
        AddSystem(world.CreateObject("Sparks", &burst), 0.2f);
        world.CreateObject("Glow", &burst);
        AddSystem(world.CreateObject("Smoke", &burst), 0.2f);
        // The pool belongs to the game scene now loaded.
        SceneObject& pools = world.CreateObject("Pools");
        // Inactive until the list is filled, so that the pool finds its entries when it becomes
        // active.
        pools.SetActive(false);
        pools.AddComponent<PoolSystem>().pools = {{"burst", &burst, 1},
                                                  {"bare", &world.CreateTemplate("Bare"), 1}};
        pools.SetActive(true);
        Frames(1);
    }
    ~EffectsRig() { Events::Clear(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
    SceneObject* Pooled(const char* tag) {
        // front() only looks at the object and leaves it for the spawn to take. An unknown tag
        // makes at() throw.
        return PoolSystem::instance->poolDictionary.at(tag).front().Get();
    }
};

} // namespace

TEST(Confetti, ComesOnWithACompletedLevelAndGoesWithTheNextOne) {
    EffectsRig rig;
    Managers::UIManager& game = *Managers::UIManager::Instance();
    // Moves on with no completed level before it, so the confetti is switched off while it is
    // already off.
    game.NextLevel();
    EXPECT_FALSE(rig.confetti->ActiveSelf()) << "off even when it was never on";
    rig.Frames(2);
    Events::LevelCompletedEvent.Invoke();
    EXPECT_TRUE(rig.confetti->ActiveSelf());
    game.NextLevel();
    EXPECT_FALSE(rig.confetti->ActiveSelf());
}

TEST(Confetti, AnInactiveControllerNoLongerListens) {
    EffectsRig rig;
    // The confetti is a child of Game, not of UICamera, and ActiveSelf ignores parents. If it
    // stays off, the reason is that the controller did not hear the event.
    rig.world.FindObject("Game/UICamera")->SetActive(false);
    Events::LevelCompletedEvent.Invoke();
    EXPECT_FALSE(rig.confetti->ActiveSelf());
}

TEST(UIEffects, APooledEffectPlaysUnderTheGameStateAndReturnsWhenItsParticlesEnd) {
    EffectsRig rig;
    // Taken before the spawn, so that the checks follow the very object the pool hands out.
    SceneObject* effect = rig.Pooled("burst");
    Events::SpawnVFXForUIEvent.Invoke("burst", vec3(300.0f, 500.0f, 0.0f), 2.5f);
    ASSERT_TRUE(effect->ActiveSelf());
    EXPECT_EQ(effect->Parent(), rig.game);
    EXPECT_EQ(effect->Position(), vec3(300.0f, 500.0f, 0.0f));
    auto* renderer = effect->GetComponent<engine::UIParticleRenderer>();
    ASSERT_NE(renderer, nullptr) << "added on first use";
    EXPECT_EQ(renderer->scale, 2.5f);

    auto* own = effect->GetComponent<ParticleSystem>();
    auto* sparks = effect->GetChild(0)->GetComponent<ParticleSystem>();
    // Smoke is child 2, behind Glow, which has no system. The walk over the children ends at Glow,
    // so Smoke keeps its stop action although it has a system of its own.
    auto* smoke = effect->GetChild(2)->GetComponent<ParticleSystem>();
    EXPECT_TRUE(own->IsPlaying());
    EXPECT_EQ(own->stopAction, ParticleStopAction::Deactivate);
    EXPECT_EQ(sparks->stopAction, ParticleStopAction::Deactivate);
    EXPECT_EQ(smoke->stopAction, ParticleStopAction::None) << "the walk stops at the child without a system";

    // 20 frames are 0.33 s, past the sparks' 0.2 s but short of the 0.5 s of the effect itself.
    // The 15 frames further down bring it to 0.58 s, past both.
    rig.Frames(20);
    EXPECT_FALSE(effect->GetChild(0)->ActiveSelf()) << "the sparks finished first";
    rig.Frames(15);
    EXPECT_FALSE(effect->ActiveSelf()) << "back in the pool";

    // Used again, every part shows once more.
    Events::SpawnVFXForUIEvent.Invoke("burst", vec3(10.0f, 20.0f, 0.0f), 1.0f);
    EXPECT_TRUE(effect->ActiveSelf());
    // The sparks had switched off their own object, so activating the root alone would leave them
    // hidden the second time.
    EXPECT_TRUE(effect->GetChild(0)->ActiveSelf());
    EXPECT_TRUE(sparks->IsPlaying());
}

TEST(UIEffects, AnEffectWithoutItsOwnSystemOrAnUnknownTagPlaysNothing) {
    EffectsRig rig;
    // No check follows: it is enough that an unknown tag returns without throwing.
    Events::SpawnVFXForUIEvent.Invoke("nothing", vec3(0.0f), 1.0f);
    SceneObject* bare = rig.Pooled("bare");
    // A scale of 3 is asked for so that the 1 found below can only be the value the renderer
    // started with. The renderer is added before the missing system ends the call.
    Events::SpawnVFXForUIEvent.Invoke("bare", vec3(1.0f), 3.0f);
    auto* renderer = bare->GetComponent<engine::UIParticleRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->scale, 1.0f) << "it ends before the scale and the play";
}
