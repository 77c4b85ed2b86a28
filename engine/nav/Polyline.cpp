/*
 * Measures a route by distance. Assign drops repeated points and records the running distance at
 * which each segment starts, followed by the total. PointAt and DirectionAt clamp a distance, find
 * its segment with SegmentAt and read the result from that segment's ends.
 */
#include "engine/nav/Polyline.h"

#include <algorithm>

namespace engine {

namespace {
constexpr float kSamePoint = 1e-6f;
}

void Polyline::Assign(const std::vector<vec3>& points, bool closed) {
    points_.clear();
    cumulative_.clear();
    for (const vec3& p : points)
        if (points_.empty() || glm::distance(points_.back(), p) > kSamePoint) points_.push_back(p);
    // A closed route that repeats its first point at the end would otherwise get a closing segment
    // without direction.
    if (closed && points_.size() > 1 && glm::distance(points_.back(), points_.front()) <= kSamePoint)
        points_.pop_back();
    closed_ = closed && points_.size() > 1;
    if (points_.empty()) return;
    // Four points give three segments, or four when closed; a single point gives none, leaving
    // just a total of 0.
    const std::size_t segments = points_.size() - 1 + (closed_ ? 1 : 0);
    float total = 0.0f;
    for (std::size_t i = 0; i < segments; ++i) {
        cumulative_.push_back(total);
        total += glm::distance(points_[i], SegmentEnd(i));
    }
    cumulative_.push_back(total);
}

// Needs at least one segment, which both callers check first. With starts 0, 3, 7 and total 12,
// distance 3 gives segment 1 and 12 gives segment 2.
std::size_t Polyline::SegmentAt(float distance) const {
    // cumulative_ holds one start per segment and then the total; the last segment also takes
    // the end point itself.
    const std::size_t segments = cumulative_.size() - 1;
    auto it = std::upper_bound(cumulative_.begin(), cumulative_.end() - 1, distance);
    std::size_t i = it == cumulative_.begin() ? 0 : static_cast<std::size_t>(it - cumulative_.begin()) - 1;
    return std::min(i, segments - 1);
}

vec3 Polyline::PointAt(float distance) const {
    if (points_.empty()) return vec3(0.0f);
    if (cumulative_.size() < 2) return points_.front();
    const float d = std::clamp(distance, 0.0f, Length());
    const std::size_t i = SegmentAt(d);
    const float length = cumulative_[i + 1] - cumulative_[i];
    const float t = length > 0.0f ? (d - cumulative_[i]) / length : 0.0f;
    return glm::mix(points_[i], SegmentEnd(i), std::clamp(t, 0.0f, 1.0f));
}

vec3 Polyline::DirectionAt(float distance) const {
    if (cumulative_.size() < 2) return vec3(0, 0, 1);
    const std::size_t i = SegmentAt(std::clamp(distance, 0.0f, Length()));
    return glm::normalize(SegmentEnd(i) - points_[i]);
}

} // namespace engine
