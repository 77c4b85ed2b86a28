// The shadow map is drawn again only when something that casts has moved: a still frame draws
// each caster once (lit), a frame after a move draws it twice (into the map, then lit).
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/window/WindowTesting.h"

#include <vector>

namespace {

using engine::vec3;
using engine::vec4;
using namespace window_testing;

// Draw calls of one frame: the floor and the cubes lit are two; the cubes into the map one more.
constexpr int kLitOnly = 2;
constexpr int kWithMap = 3;

TEST(ShadowMapReuseTest, AStillHallKeepsItsMapAndAMovedCasterRedrawsIt) {
    engine::RegisterEngineTypes();
    engine::World world;
    world.log.enabled = false;
    AddMainCamera(world, vec3(0, 10, -9));
    const auto grey = AddGreyFloor(world);
    engine::SceneObject& box = world.CreateObject("Box");
    box.SetLocalPosition(vec3(0, 1, 0));
    box.SetLocalScale(vec3(1.0f, 2.0f, 1.0f));
    box.AddComponent<engine::MeshRenderer>().materials.push_back(grey);

    platform::DesktopApp app(world);
    platform::DesktopAppOptions o = TestWindowOptions();
    o.shadows = platform::ShadowMode::Always;
    std::string error;
    ASSERT_TRUE(app.Open(o, error)) << error;
    auto frameCalls = [&app] {
        app.RunFrame();
        return app.Front().Stats().drawCalls;
    };
    EXPECT_EQ(frameCalls(), kWithMap); // the first frame has no map yet
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(frameCalls(), kLitOnly) << "still frame " << i;

    // The map is redrawn at most every other frame: within two frames of a move it has been.
    for (const vec3 to : {vec3(1.5f, 1.0f, 0.0f), vec3(1.5f, 1.0f, 1.5f)}) {
        box.SetLocalPosition(to);
        std::vector<int> calls = {frameCalls(), frameCalls()};
        EXPECT_TRUE(calls[0] == kWithMap || calls[1] == kWithMap) << calls[0] << " " << calls[1];
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(frameCalls(), kLitOnly) << "still frame " << i << " after the move";
    }
    // A turn is a move too.
    box.SetLocalEulerAngles(vec3(0.0f, 30.0f, 0.0f));
    std::vector<int> calls = {frameCalls(), frameCalls()};
    EXPECT_TRUE(calls[0] == kWithMap || calls[1] == kWithMap) << calls[0] << " " << calls[1];
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    app.Close();
}

} // namespace
