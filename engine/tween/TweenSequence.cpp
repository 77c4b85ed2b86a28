/*
 * Builds a sequence's timeline: each call on the handle looks up the sequence's data in the
 * manager, adds an item or moves the end, and returns the handle so that calls chain. Tweens and
 * calls share one item list and one duration. Append reads that duration and Join the last
 * recorded start, so the order of building decides where things land. Once the sequence has ended,
 * building does nothing and the duration reads 0.
 */
#include "engine/tween/TweenSequence.h"

#include "engine/tween/TweenManager.h"

#include <algorithm>

namespace engine {

// Placement lives here rather than in the manager because it is all bookkeeping of the sequence's
// own timeline; the manager only ever reads that timeline back.
struct SequenceBuilder {
    enum class Place { Append, Join, Insert };

    static TweenManager::SequenceData* Data(TweenManager* m, std::uint32_t index, std::uint32_t generation) {
        if (!m) return nullptr;
        TweenManager::Slot* s = m->Find(index, generation);
        if (!s || (s->flags & TweenManager::kDead) || s->kind != TweenManager::Kind::Sequence) return nullptr;
        return m->extras_[s->extra].sequence.get();
    }

    static void PlaceTween(TweenManager* m, std::uint32_t index, std::uint32_t generation, const Tween& tween,
                           SequenceBuilder::Place place, double at) {
        TweenManager::SequenceData* data = Data(m, index, generation);
        if (!data || tween.manager_.Get() != m) return;
        TweenManager::Slot* child = m->Find(tween.index_, tween.generation_);
        // A tween can be placed only once: one that has ended or already sits in a sequence is
        // refused, and the timeline stays as it was.
        if (!child || (child->flags & (TweenManager::kDead | TweenManager::kOwned))) return;
        // A delay set on a placed tween moves it later on the timeline.
        const double delay = child->elapsed < 0.0 ? -child->elapsed : 0.0;
        child->elapsed = 0.0;
        child->flags |= TweenManager::kOwned;
        m->LeaveFastPath(*child);
        child->flags &= static_cast<std::uint8_t>(~TweenManager::kFresh);
        // Loops count towards the length: 0.5 s with 3 loops takes 1.5 s. A loop count of zero or
        // less is laid out as a single loop.
        const double length = static_cast<double>(child->duration) * (child->loops > 0 ? child->loops : 1);
        double start = at;
        if (place == SequenceBuilder::Place::Append)
            start = data->duration;
        else if (place == SequenceBuilder::Place::Join)
            start = data->lastStart;
        // Recorded before the delay is added, so a joined tween lines up with the undelayed start.
        // Appending at 2 s with a 0.5 s delay stores 2 here and 2.5 in the item.
        if (place != SequenceBuilder::Place::Join) data->lastStart = start;
        start += delay;
        data->items.push_back({tween.index_, tween.generation_, start, length, {}});
        data->duration = std::max(data->duration, start + length);
    }

    static void PlaceCall(TweenManager* m, std::uint32_t index, std::uint32_t generation,
                          std::function<void()> fn, double at) {
        TweenManager::SequenceData* data = Data(m, index, generation);
        if (!data || !fn) return;
        TweenManager::SequenceItem item;
        // A negative time means the current end. A call has no length, so it extends the timeline
        // only when placed past the end: at 5 s in a 3 s sequence, the duration becomes 5.
        item.start = at < 0.0 ? data->duration : at;
        item.call = std::move(fn);
        data->duration = std::max(data->duration, item.start);
        data->items.push_back(std::move(item));
    }
};

TweenSequence& TweenSequence::Append(const Tween& tween) {
    SequenceBuilder::PlaceTween(manager_.Get(), index_, generation_, tween, SequenceBuilder::Place::Append,
                                0.0);
    return *this;
}

TweenSequence& TweenSequence::Join(const Tween& tween) {
    SequenceBuilder::PlaceTween(manager_.Get(), index_, generation_, tween, SequenceBuilder::Place::Join,
                                0.0);
    return *this;
}

TweenSequence& TweenSequence::Insert(float seconds, const Tween& tween) {
    SequenceBuilder::PlaceTween(manager_.Get(), index_, generation_, tween, SequenceBuilder::Place::Insert,
                                std::max(0.0, static_cast<double>(seconds)));
    return *this;
}

TweenSequence& TweenSequence::AppendInterval(float seconds) {
    if (auto* data = SequenceBuilder::Data(manager_.Get(), index_, generation_)) {
        // With 2 s placed, a 1 s interval puts a following Join at 2, where the pause begins, and
        // a following Append at 3.
        data->lastStart = data->duration;
        data->duration += std::max(0.0, static_cast<double>(seconds));
    }
    return *this;
}

TweenSequence& TweenSequence::AppendCallback(std::function<void()> fn) {
    SequenceBuilder::PlaceCall(manager_.Get(), index_, generation_, std::move(fn), -1.0);
    return *this;
}

TweenSequence& TweenSequence::InsertCallback(float seconds, std::function<void()> fn) {
    SequenceBuilder::PlaceCall(manager_.Get(), index_, generation_, std::move(fn),
                               std::max(0.0, static_cast<double>(seconds)));
    return *this;
}

float TweenSequence::Duration() const {
    auto* data = SequenceBuilder::Data(manager_.Get(), index_, generation_);
    return data ? static_cast<float>(data->duration) : 0.0f;
}

} // namespace engine
