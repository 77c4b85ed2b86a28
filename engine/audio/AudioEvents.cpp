#include "engine/audio/AudioEvents.h"

#include "engine/core/World.h"
#include "engine/data/AssetCache.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace engine {

namespace {

void RegisterAudioLoader() {
    // The "file" is only a name: the loader makes a fresh service for each world that asks.
    AssetCache::RegisterFileLoader(".audio", [](const std::string&, std::string&) -> std::shared_ptr<Asset> {
        return std::make_shared<AudioEvents>();
    });
}

float Bounded(float v, float lo, float hi) {
    if (!std::isfinite(v)) return 1.0f;
    return std::clamp(v, lo, hi);
}

} // namespace

AudioEvents& AudioEvents::Of(World& world) {
    static const bool registered = [] {
        RegisterAudioLoader();
        return true;
    }();
    (void)registered;
    std::vector<LoadError> errors;
    std::shared_ptr<AudioEvents> a = world.Assets().Load<AudioEvents>(kName, errors);
    if (!a) {
        // Only a foreign asset registered under the reserved name could get here; take it over.
        a = std::make_shared<AudioEvents>();
        world.Assets().Add(kName, a);
    }
    return *a;
}

void AudioEvents::Play(std::string_view cue, float pitch, float volume, std::uint64_t frame) {
    if (!Audible() || cue.empty()) return;
    ++played_;
    if (pending_.size() >= kMaxPending) pending_.erase(pending_.begin());
    pending_.push_back({std::string(cue), Bounded(pitch, 0.25f, 4.0f), Bounded(volume, 0.0f, 1.0f), frame});
}

void AudioEvents::TakePending(std::vector<SoundRequest>& out) {
    out.clear();
    out.swap(pending_);
}

} // namespace engine
