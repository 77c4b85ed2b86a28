/*
 * Turns a request for a sound into an entry in the world's AudioEvents queue, stamped with the
 * current frame count.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioEvents.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

void AudioSource::PlayOneShot(const std::string& cue) {
    PlayOneShot(cue, 1.0f);
}

void AudioSource::PlayOneShot(const std::string& cue, float pitchScale) {
    if (!IsActiveAndEnabled()) return;
    World& world = GetWorld();
    AudioEvents::Of(world).Play(cue, pitch * pitchScale, volume, world.time.frameCount);
}

void AudioSource::PlayFrom(Component& from, const std::string& cue, float pitchScale) {
    if (!from.IsActiveAndEnabled()) return;
    if (auto* source = from.Owner().GetComponent<AudioSource>()) {
        // A disabled source still ends the search: its own check drops the cue, and the plain
        // request below is not made.
        source->PlayOneShot(cue, pitchScale);
        return;
    }
    World& world = from.GetWorld();
    AudioEvents::Of(world).Play(cue, pitchScale, 1.0f, world.time.frameCount);
}

} // namespace engine
