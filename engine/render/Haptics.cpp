#include "engine/render/Haptics.h"

#include "engine/core/World.h"
#include "engine/data/AssetCache.h"

#include <memory>

namespace engine {

namespace {

void RegisterHapticsLoader() {
    // The "file" is only a name: the loader makes a fresh service for each world that asks.
    AssetCache::RegisterFileLoader(".haptics",
                                   [](const std::string&, std::string&) -> std::shared_ptr<Asset> {
                                       return std::make_shared<Haptics>();
                                   });
}

} // namespace

Haptics& Haptics::Of(World& world) {
    static const bool registered = [] {
        RegisterHapticsLoader();
        return true;
    }();
    (void)registered;
    std::vector<LoadError> errors;
    std::shared_ptr<Haptics> h = world.Assets().Load<Haptics>(kName, errors);
    if (!h) {
        // Only a foreign asset registered under the reserved name could get here; take it over.
        h = std::make_shared<Haptics>();
        world.Assets().Add(kName, h);
    }
    return *h;
}

void Haptics::Pulse(int milliseconds) {
    if (milliseconds < 0) milliseconds = 0;
    ++count_;
    last_ = milliseconds;
    if (pending_.size() >= kMaxPending) pending_.erase(pending_.begin());
    pending_.push_back(milliseconds);
}

std::vector<int> Haptics::TakePending() {
    std::vector<int> out;
    out.swap(pending_);
    return out;
}

} // namespace engine
