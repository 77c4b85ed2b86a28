/*
 * Places its object beside the pointer on every frame by converting the pointer from window to
 * canvas to world coordinates. Without a canvas, its rectangle or a hit on it, the object stays
 * where it was.
 */
#include "game/player/CursorFollower.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

void CursorFollower::Describe(engine::Fields<CursorFollower>& f) {
    f.Field("parentCanvas", &CursorFollower::parentCanvas);
}

bool CursorFollower::PointBesidePointer(engine::vec3& world) const {
    const engine::Canvas* canvas = parentCanvas.Get();
    if (!canvas) return false;
    engine::SceneObject& canvasObject = canvas->Owner();
    const auto* rect = canvasObject.GetComponent<engine::RectTransform>();
    if (!rect) return false;
    const engine::World& w = GetWorld();
    const engine::vec2 screen = w.input.screenSize;
    // The pointer counts from the top of the window, screen points from the bottom.
    const engine::vec2 pointer(w.input.pointer.position.x, screen.y - w.input.pointer.position.y);
    engine::vec2 local;
    if (!rect->ScreenPointToLocal(pointer, screen, local)) return false;
    // Added in canvas units before the transform to world space, so the offset scales and turns
    // with the canvas: local (100, 100) becomes (160, 20).
    local += engine::vec2(60.0f, -80.0f);
    world = canvasObject.TransformPoint(engine::vec3(local, 0.0f));
    return true;
}

void CursorFollower::OnFirstFrame() {
    engine::vec3 unused;
    PointBesidePointer(unused);
}

void CursorFollower::OnFrame() {
    engine::vec3 world;
    // A false result may leave the point unwritten, so it must not be used.
    if (PointBesidePointer(world)) Owner().SetPosition(world);
}
