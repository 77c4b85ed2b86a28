/*
 * Keeps the points of a line as a plain array with bounds-checked access.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/SceneObject.h"

namespace engine {

void LineRenderer::Describe(Fields<LineRenderer>& f) {
    f.Inherit<Renderer>();
    f.Field("points", &LineRenderer::points).Field("startWidth", &LineRenderer::startWidth);
    f.Field("endWidth", &LineRenderer::endWidth).Field("color", &LineRenderer::color);
    f.Field("useWorldSpace", &LineRenderer::useWorldSpace);
}

// Shrinking drops points from the end, growing keeps those present, and a negative count empties
// the line.
void LineRenderer::SetPositionCount(int count) {
    points.resize(static_cast<std::size_t>(count < 0 ? 0 : count), vec3(0.0f));
}

// Does not grow the array, so SetPositionCount has to come first.
void LineRenderer::SetPosition(int index, const vec3& p) {
    if (index < 0 || index >= PositionCount()) return;
    points[static_cast<std::size_t>(index)] = p;
}

vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= PositionCount()) return vec3(0.0f);
    return points[static_cast<std::size_t>(index)];
}

} // namespace engine
