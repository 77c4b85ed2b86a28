#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

namespace engine {
class Canvas;
}

// A screen decoration that trails the pointer, a little right of and below it.
class CursorFollower : public engine::Component {
public:
    engine::Ref<engine::Canvas> parentCanvas;

    static void Describe(engine::Fields<CursorFollower>& f);

    void OnFirstFrame() override;
    void OnFrame() override;

private:
    // The world point beside the pointer; false when the canvas cannot say.
    bool PointBesidePointer(engine::vec3& world) const;
};
