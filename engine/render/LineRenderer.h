#pragma once

#include "engine/core/Math.h"
#include "engine/data/Fields.h"
#include "engine/render/Renderer.h"

#include <vector>

namespace engine {

// A strip through `points` (world space, or the object's space when useWorldSpace is off), its
// width going from startWidth to endWidth along it, textured by its first material.
class LineRenderer : public Renderer {
public:
    std::vector<vec3> points;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color color{1.0f};
    bool useWorldSpace = true;

    static void Describe(Fields<LineRenderer>& f);

    int PositionCount() const { return static_cast<int>(points.size()); }
    // New points start at the origin.
    void SetPositionCount(int count);
    // Past the end: ignored (set) or the origin (get).
    void SetPosition(int index, const vec3& p);
    vec3 GetPosition(int index) const;
};

} // namespace engine
