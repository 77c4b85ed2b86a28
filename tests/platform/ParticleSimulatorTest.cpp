/*
 * Runs the particle simulator on one particle system by advancing it in steps of a sixtieth of a
 * second and counting or reading back its particles. The simulator gets no world: each step is
 * handed a list of emitter views, and it follows Play and Stop through the system that a view
 * refers to. The tests therefore set the system's fields, call Play, run some steps and then look
 * at the counts or sprites.
 */
#include "platform/sdl/gles/ParticleSimulator.h"

#include "engine/core/World.h"
#include "engine/data/EngineTypes.h"
#include "engine/render/ParticleSystem.h"

#include <gtest/gtest.h>

namespace {

using engine::vec3;
using platform::EmitterView;
using platform::ParticleSimulator;
using platform::ParticleSprite;

constexpr float kStep = 1.0f / 60.0f;

class ParticleSimulatorTest : public ::testing::Test {
protected:
    // Leaves the system stopped, with no rate and no burst, so a test sees only the particles it
    // asks for. A particle lives one second, which is 60 steps, unless a test changes that.
    ParticleSimulatorTest() {
        engine::RegisterEngineTypes();
        world.log.enabled = false;
        engine::SceneObject& o = world.CreateObject("Fx");
        o.SetLocalPosition(vec3(0, 1, 0));
        system = &o.AddComponent<engine::ParticleSystem>();
        system->playOnAwake = false;
        system->rateOverTime = 0.0f;
        system->burstCount = 0;
        system->startLifetime = 1.0f;
        system->startSpeed = 2.0f;
        system->Stop(); // it played on activation; each test starts it itself
    }

    // Stands in for the list that a scene would supply, with the position written out to match the
    // object's. It is built anew on each call and refers to the live system, so changes a test
    // makes between runs are seen.
    std::vector<EmitterView> Emitters() const {
        EmitterView e;
        e.system = engine::Ref<engine::ParticleSystem>(system);
        e.position = vec3(0, 1, 0);
        return {e};
    }

    void Run(ParticleSimulator& sim, int steps) {
        for (int i = 0; i < steps; ++i)
            sim.Advance(Emitters(), kStep);
    }

    engine::World world;
    // Points at the component held by the world above, so it must not be used after the world is
    // gone.
    engine::ParticleSystem* system = nullptr;
};

TEST_F(ParticleSimulatorTest, APlayBurstsOnceAndTheParticlesDieAtTheirLifetime) {
    system->burstCount = 12;
    ParticleSimulator sim;
    Run(sim, 5);
    EXPECT_EQ(sim.ParticleCount(), 0u) << "nothing before Play";
    system->Play();
    Run(sim, 1);
    EXPECT_EQ(sim.ParticleCount(), 12u);
    // After 31 steps the burst is about 0.52 seconds old and still whole; 31 more steps bring it
    // to about 1.03 seconds, past its lifetime.
    Run(sim, 30);
    EXPECT_EQ(sim.ParticleCount(), 12u) << "a burst is not repeated";
    Run(sim, 31);
    EXPECT_EQ(sim.ParticleCount(), 0u);
}

TEST_F(ParticleSimulatorTest, TheRateEmitsSteadilyWhilePlayingOnly) {
    system->rateOverTime = 30.0f;
    // Ten seconds outlasts the two seconds run here, so no particle dies and the count shows
    // emission alone: 30 a second for 60 steps is 30.
    system->startLifetime = 10.0f;
    system->Play();
    ParticleSimulator sim;
    Run(sim, 60);
    EXPECT_NEAR(static_cast<double>(sim.ParticleCount()), 30.0, 1.0);
    system->Stop();
    Run(sim, 60);
    EXPECT_NEAR(static_cast<double>(sim.ParticleCount()), 30.0, 1.0)
        << "stopping ends emission, not the particles";
}

TEST_F(ParticleSimulatorTest, ParticlesRiseAlongTheEmitterAndGravityBringsThemDown) {
    system->burstCount = 50;
    system->Play();
    ParticleSimulator sim;
    Run(sim, 20);
    std::vector<ParticleSprite> sprites;
    sim.Sprites(false, sprites);
    ASSERT_EQ(sprites.size(), 50u);
    for (const auto& s : sprites)
        EXPECT_GT(s.positionAndSize.y, 1.0f);

    system->gravity = 1.0f;
    system->Play();
    // A new simulator holds nothing from the rise above. Its 40 steps last about 0.67 seconds, so
    // the burst is still alive when its heights are read.
    ParticleSimulator falling;
    Run(falling, 40);
    falling.Sprites(false, sprites);
    ASSERT_FALSE(sprites.empty());
    float lowest = 1e9f;
    for (const auto& s : sprites)
        lowest = std::min(lowest, s.positionAndSize.y);
    EXPECT_LT(lowest, 1.0f);
}

TEST_F(ParticleSimulatorTest, ARestartBeginsAgainAndAnUnseenSystemIsForgotten) {
    system->burstCount = 5;
    system->Play();
    ParticleSimulator sim;
    Run(sim, 1);
    system->rateOverTime = 0.0f;
    system->Play();
    Run(sim, 1);
    // Ten would mean that the first burst had survived the second Play.
    EXPECT_EQ(sim.ParticleCount(), 5u) << "the old particles went with the restart";
    // A system absent from the list loses its state and its particles at once, not when they would
    // have died.
    sim.Advance({}, kStep);
    EXPECT_EQ(sim.SystemCount(), 0u);
    EXPECT_EQ(sim.ParticleCount(), 0u);
}

TEST_F(ParticleSimulatorTest, TheSameRunGivesTheSameParticles) {
    system->rateOverTime = 40.0f;
    system->burstCount = 8;
    system->Play();
    // Both get the same argument and the same steps, so the sprites must match exactly and in the
    // same order.
    ParticleSimulator a(7);
    ParticleSimulator b(7);
    Run(a, 45);
    Run(b, 45);
    std::vector<ParticleSprite> sa;
    std::vector<ParticleSprite> sb;
    a.Sprites(false, sa);
    b.Sprites(false, sb);
    ASSERT_EQ(sa.size(), sb.size());
    for (std::size_t i = 0; i < sa.size(); ++i)
        EXPECT_EQ(sa[i].positionAndSize, sb[i].positionAndSize);
}

TEST_F(ParticleSimulatorTest, InterfaceParticlesAreKeptApartFromTheScenesOwn) {
    system->burstCount = 3;
    system->Play();
    ParticleSimulator sim;
    auto emitters = Emitters();
    // A scale above zero marks the emitter as part of the interface; its sprites are then given
    // out only when the first argument of Sprites is true.
    emitters[0].uiScale = 2.0f;
    sim.Advance(emitters, kStep);
    std::vector<ParticleSprite> sprites;
    sim.Sprites(false, sprites);
    EXPECT_TRUE(sprites.empty());
    sim.Sprites(true, sprites);
    EXPECT_EQ(sprites.size(), 3u);
}

} // namespace
