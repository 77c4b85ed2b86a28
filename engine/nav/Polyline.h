#pragma once

#include "engine/core/Math.h"

#include <vector>

namespace engine {

// A route through points joined by straight segments, measured by distance from its first
// point. A closed polyline runs on from its last point back to the first. Consecutive equal
// points are dropped, so every segment has a direction.
class Polyline {
public:
    Polyline() = default;
    Polyline(const std::vector<vec3>& points, bool closed) { Assign(points, closed); }
    void Assign(const std::vector<vec3>& points, bool closed);

    bool Empty() const { return points_.empty(); }
    const std::vector<vec3>& Points() const { return points_; }
    bool Closed() const { return closed_; }
    float Length() const { return cumulative_.empty() ? 0.0f : cumulative_.back(); }

    // The point at `distance` from the start, clamped to [0, Length()].
    vec3 PointAt(float distance) const;
    // The unit direction of the segment at `distance` (the following segment at a vertex, the
    // last segment at the end); +Z for a route without length.
    vec3 DirectionAt(float distance) const;

private:
    // The segment holding `distance`: index of its first point.
    std::size_t SegmentAt(float distance) const;
    vec3 SegmentEnd(std::size_t i) const { return points_[i + 1 < points_.size() ? i + 1 : 0]; }

    std::vector<vec3> points_;
    std::vector<float> cumulative_; // distance at the start of each segment, then the length
    bool closed_ = false;
};

} // namespace engine
