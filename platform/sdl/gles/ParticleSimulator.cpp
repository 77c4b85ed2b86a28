/*
 * Keeps a list of live particles for each system in the emitter list and turns them into sprites.
 * Advance matches emitters to stored states, restarts those whose play count changed, moves and
 * expires particles, emits new ones and drops states not seen in that call. Sprites and
 * ParticleCount only read the result. All randomness comes from one generator shared by the
 * systems, so the order of emitters and calls affects the outcome.
 */
#include "platform/sdl/gles/ParticleSimulator.h"

#include <algorithm>
#include <cmath>

namespace platform {

using engine::vec3;
using engine::vec4;

namespace {

constexpr float kConeDegrees = 25.0f;
constexpr float kGravity = 9.81f;

} // namespace

// The state must not be zero, because xorshift maps zero to itself and every result would be 0.
float ParticleSimulator::Random01() {
    // xorshift32: small, fast and the same on every platform.
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    // 24 bits fit a float exactly, so the result stays below 1; converting all 32 could round up
    // to it.
    return static_cast<float>(random_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleSimulator::Emit(SystemState& state, const engine::ParticleSystem& s, const EmitterView& where) {
    if (state.particles.size() >= kMaxPerSystem) return;
    // A direction inside the cone around `up`.
    const vec3 up = where.up;
    // A helper nearly parallel to `up` would give a cross product near zero, which cannot be
    // normalised reliably.
    const vec3 helper = std::fabs(up.y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0);
    const vec3 side = glm::normalize(glm::cross(up, helper));
    const vec3 other = glm::cross(up, side);
    // The square root spreads directions evenly over the cone's disc: a draw of 0.25 gives half
    // the radius, which encloses a quarter of the area.
    const float spread = std::tan(kConeDegrees * engine::kDegToRad) * std::sqrt(Random01());
    const float angle = 6.2831853f * Random01();
    const vec3 dir = glm::normalize(up + (side * std::cos(angle) + other * std::sin(angle)) * spread);
    const float unit = where.uiScale > 0.0f ? where.uiScale : 1.0f;
    Particle p;
    p.position = where.position;
    p.velocity = dir * s.startSpeed * unit;
    // The floor also keeps the division by lifetime in Sprites defined.
    p.lifetime = std::max(0.05f, s.startLifetime);
    p.size = s.startSize * unit * (0.75f + 0.5f * Random01());
    p.color = s.startColor;
    state.particles.push_back(p);
}

void ParticleSimulator::Advance(const std::vector<EmitterView>& emitters, float dt) {
    for (auto& st : systems_)
        st.seen = false;
    for (const EmitterView& e : emitters) {
        const engine::ParticleSystem* s = e.system.Get();
        if (!s) continue;
        auto it = std::find_if(systems_.begin(), systems_.end(),
                               [s](const SystemState& st) { return st.system.Get() == s; });
        if (it == systems_.end()) {
            systems_.push_back(SystemState{});
            // push_back may move the storage, so the iterator is taken afresh.
            it = systems_.end() - 1;
            it->system = e.system;
        }
        SystemState& st = *it;
        st.seen = true;
        st.ui = e.uiScale > 0.0f;
        // A new state starts at 0, so a system first met with a higher count begins with its
        // burst.
        if (st.playCount != s->PlayCount()) {
            st.playCount = s->PlayCount();
            st.particles.clear();
            st.pendingEmission = 0.0f;
            if (s->IsPlaying())
                for (int i = 0; i < s->burstCount; ++i)
                    Emit(st, *s, e);
        }
        const float unit = e.uiScale > 0.0f ? e.uiScale : 1.0f;
        for (Particle& p : st.particles) {
            p.age += dt;
            p.velocity.y -= s->gravity * kGravity * unit * dt;
            p.position += p.velocity * dt;
        }
        st.particles.erase(std::remove_if(st.particles.begin(), st.particles.end(),
                                          [](const Particle& p) { return p.age >= p.lifetime; }),
                           st.particles.end());
        if (s->IsPlaying() && s->rateOverTime > 0.0f) {
            // Fractions carry over: 90 per second at 1/60 s adds 1.5, so calls emit one and two in
            // turn. These particles start at age 0, while burst ones have already moved by dt.
            st.pendingEmission += s->rateOverTime * dt;
            while (st.pendingEmission >= 1.0f) {
                st.pendingEmission -= 1.0f;
                Emit(st, *s, e);
            }
        }
    }
    systems_.erase(std::remove_if(systems_.begin(), systems_.end(),
                                  [](const SystemState& st) { return !st.seen || !st.system; }),
                   systems_.end());
}

void ParticleSimulator::Sprites(bool ui, std::vector<ParticleSprite>& out) const {
    out.clear();
    for (const SystemState& st : systems_) {
        if (st.ui != ui) continue;
        for (const Particle& p : st.particles) {
            const float t = p.age / p.lifetime;
            // Full strength for most of the life, then a quick fade; a slight shrink with it.
            const float fade = t < 0.6f ? 1.0f : std::max(0.0f, 1.0f - (t - 0.6f) / 0.4f);
            ParticleSprite s;
            s.positionAndSize = vec4(p.position, p.size * (1.0f - 0.3f * t));
            s.color = vec4(vec3(p.color), p.color.w * fade);
            out.push_back(s);
        }
    }
}

std::size_t ParticleSimulator::ParticleCount() const {
    std::size_t n = 0;
    for (const auto& st : systems_)
        n += st.particles.size();
    return n;
}

} // namespace platform
