#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/ParticleSystem.h"
#include "platform/sdl/gles/DrawList.h"

#include <cstdint>
#include <vector>

namespace platform {

struct Particle {
    engine::vec3 position{0.0f};
    engine::vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 1.0f;
    engine::vec4 color{1.0f};
};

// What a particle looks like this frame: centre, size, colour (alpha fading out with age).
struct ParticleSprite {
    engine::vec4 positionAndSize{0.0f};
    engine::vec4 color{1.0f};
};

// The particles of the engine's particle systems, which hold only their settings and whether they
// play. Each system seen in a frame gets its own particles: a burst and a steady rate while it
// plays, thrown along its object's up axis in a cone, pulled down by `gravity` (times 9.81 m/s²),
// fading out. A system that restarted (its play count changed) begins again; one that is no
// longer seen loses its particles. Advanced by the simulation's fixed step, so the same run gives
// the same particles.
class ParticleSimulator {
public:
    static constexpr std::size_t kMaxPerSystem = 2000;

    explicit ParticleSimulator(std::uint32_t seed = 12345u) : random_(seed) {}

    // Advances every system of `emitters` by dt seconds; forgets systems not among them.
    void Advance(const std::vector<EmitterView>& emitters, float dt);
    // This frame's sprites, world (3D) or screen-pixel (UI) ones.
    void Sprites(bool ui, std::vector<ParticleSprite>& out) const;
    std::size_t ParticleCount() const;
    std::size_t SystemCount() const { return systems_.size(); }

private:
    struct SystemState {
        engine::Ref<engine::ParticleSystem> system;
        std::uint32_t playCount = 0;
        float pendingEmission = 0.0f;
        bool seen = false;
        bool ui = false;
        std::vector<Particle> particles;
    };

    void Emit(SystemState& state, const engine::ParticleSystem& settings, const EmitterView& where);
    float Random01();

    std::vector<SystemState> systems_;
    std::uint32_t random_;
};

} // namespace platform
