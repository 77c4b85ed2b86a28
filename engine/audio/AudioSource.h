#pragma once

#include "engine/core/Component.h"
#include "engine/data/Fields.h"

#include <string>

namespace engine {

// Plays short sounds from its object: `PlayOneShot(cue)` asks the world for the named cue at the
// source's pitch and volume (scene-set, so one source can sound higher or softer than another).
// An inactive or disabled source is silent. Call lists may name `PlayOneShot` with the cue's name.
class AudioSource : public Component {
public:
    float volume = 1.0f;
    float pitch = 1.0f;

    void PlayOneShot(const std::string& cue);
    // `pitchScale` multiplies the source's pitch: a run of pickups rises through the stack.
    void PlayOneShot(const std::string& cue, float pitchScale);

    // The sound of a component that has no source of its own: the object's AudioSource when it
    // has one, else the cue at plain pitch and volume, as long as `from` is active and enabled.
    static void PlayFrom(Component& from, const std::string& cue, float pitchScale = 1.0f);

    static void Describe(Fields<AudioSource>& f) {
        f.Field("volume", &AudioSource::volume).Field("pitch", &AudioSource::pitch);
        f.Method("PlayOneShot", static_cast<void (AudioSource::*)(const std::string&)>(&AudioSource::PlayOneShot));
    }
};

} // namespace engine
