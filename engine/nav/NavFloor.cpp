/*
 * Supplies the floor rectangle and clearances that NavigationSystem reads through Settings when it
 * builds the grid. Activation and deactivation only mark the grid dirty, leaving the work to the
 * next navigation step, while RebuildGrid does it at once.
 */
#include "engine/nav/NavFloor.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"

namespace engine {

void NavFloor::Describe(Fields<NavFloor>& f) {
    f.Field("center", &NavFloor::center)
        .Field("size", &NavFloor::size)
        .Field("cellSize", &NavFloor::cellSize)
        .Field("agentRadius", &NavFloor::agentRadius)
        .Field("margin", &NavFloor::margin)
        .Field("stepHeight", &NavFloor::stepHeight)
        .Field("agentHeight", &NavFloor::agentHeight)
        .Method("RebuildGrid", &NavFloor::RebuildGrid);
}

NavGridSettings NavFloor::Settings() const {
    NavGridSettings s;
    // The y of this sum becomes the floor height from which step and head room are measured.
    s.center = Owner().Position() + center;
    s.size = size;
    s.cellSize = cellSize;
    s.agentRadius = agentRadius;
    s.margin = margin;
    s.stepHeight = stepHeight;
    s.agentHeight = agentHeight;
    return s;
}

void NavFloor::RebuildGrid() {
    GetWorld().Navigation().RebuildGrid();
}

void NavFloor::OnActivate() {
    GetWorld().Navigation().MarkGridDirty();
}

void NavFloor::OnDeactivate() {
    GetWorld().Navigation().MarkGridDirty();
}

} // namespace engine
