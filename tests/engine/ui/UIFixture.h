#pragma once

#include "engine/core/World.h"
#include "engine/data/EngineTypes.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

#include <gtest/gtest.h>
#include <string>

namespace ui_testing {

constexpr float kFrame = 1.0f / 60.0f;

// A world with a window of the reference size (one canvas unit = one pixel) and helpers that
// build rectangles and drive the pointer in screen points (origin bottom left).
struct UIWorld {
    engine::World world;

    UIWorld() {
        engine::RegisterEngineTypes();
        world.log.enabled = false;
        world.input.screenSize = engine::vec2(1080.0f, 1920.0f);
    }

    engine::Canvas& MakeCanvas(const std::string& name = "Canvas", int sortOrder = 0) {
        engine::SceneObject& o = world.CreateObject(name);
        auto& c = o.AddComponent<engine::Canvas>();
        c.sortOrder = sortOrder;
        return c;
    }

    // A rectangle of `size` with its pivot at `position` from the centre of its parent (anchors
    // and pivot centred unless changed afterwards).
    engine::RectTransform& MakeRect(engine::SceneObject& parent, const std::string& name,
                                    engine::vec2 position, engine::vec2 size) {
        engine::SceneObject& o = world.CreateObject(name, &parent);
        auto& rt = o.AddComponent<engine::RectTransform>();
        rt.sizeDelta = size;
        rt.anchoredPosition = position;
        return rt;
    }

    // A button with an image, counting its clicks into `clicks`.
    engine::Button& MakeButton(engine::SceneObject& parent, const std::string& name, engine::vec2 position,
                               engine::vec2 size, int* clicks) {
        auto& rt = MakeRect(parent, name, position, size);
        rt.Owner().AddComponent<engine::Image>();
        auto& b = rt.Owner().AddComponent<engine::Button>();
        if (clicks) b.AddListener([clicks] { ++*clicks; });
        return b;
    }

    void PointAt(engine::vec2 screenPoint) {
        world.input.pointer.position = engine::UISystem::ScreenToWindow(screenPoint, world.input.screenSize);
    }
    void Press(engine::vec2 screenPoint) {
        PointAt(screenPoint);
        world.input.pointer.pressed = true;
        world.input.pointer.down = true;
        world.Step(kFrame);
        world.input.pointer.pressed = false;
    }
    void Hold(engine::vec2 screenPoint) {
        PointAt(screenPoint);
        world.Step(kFrame);
    }
    void Release(engine::vec2 screenPoint) {
        PointAt(screenPoint);
        world.input.pointer.down = false;
        world.input.pointer.released = true;
        world.Step(kFrame);
        world.input.pointer.released = false;
    }
    void Tap(engine::vec2 screenPoint) {
        Press(screenPoint);
        Release(screenPoint);
    }
};

struct UITest : ::testing::Test, UIWorld {};

} // namespace ui_testing
