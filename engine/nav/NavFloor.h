#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"
#include "engine/nav/NavGrid.h"

namespace engine {

// The walkable floor of a scene, placed once: a rectangle on which the navigation grid is laid,
// and the clearance the grid keeps from static solid colliders. The grid is axis-aligned: the
// rectangle is centred at the object's world position plus `center` and ignores the object's
// rotation and scale.
class NavFloor : public Component {
public:
    vec3 center{0.0f};
    vec2 size{20.0f, 20.0f}; // along x and z
    float cellSize = 0.25f;
    // Cells closer than agentRadius + margin to an obstacle are closed. One radius serves every
    // agent of the scene (an agent's own radius only keeps agents apart).
    float agentRadius = 0.5f;
    float margin = 0.05f;
    float stepHeight = 0.2f;
    float agentHeight = 2.0f;

    static void Describe(Fields<NavFloor>& f);

    NavGridSettings Settings() const;
    // Rebuilds the grid now (for a scene-set call list: after a machine was placed, say).
    void RebuildGrid();

protected:
    // A floor that appears or goes away has the grid rebuilt at the next navigation step.
    void OnActivate() override;
    void OnDeactivate() override;
};

} // namespace engine
