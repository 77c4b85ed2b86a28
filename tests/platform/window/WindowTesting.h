#pragma once

#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/data/LoadError.h"
#include "engine/data/SceneFiles.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Sprite.h"
#include "platform/sdl/DesktopApp.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace window_testing {

inline std::string TestDataDir() {
    return std::string(FACTORY_SOURCE_DIR) + "/tests/data/platform";
}
inline std::string ShippedDataDir() {
    return std::string(FACTORY_SOURCE_DIR) + "/data";
}

// Loads a scene list into the world and starts its first scene, as the game does before it
// opens the window. Fails the test with the loader's messages.
inline void LoadScenes(engine::World& world, const std::string& dataDir) {
    world.log.enabled = false;
    world.Assets().SetDataRoot(dataDir);
    std::vector<engine::LoadError> errors;
    ASSERT_TRUE(engine::LoadSceneList(world, "scenes.json", errors));
    for (const auto& entry : world.scenes.List())
        engine::CheckScene(world, entry.name, errors);
    std::string all;
    for (const auto& e : errors)
        all += e.ToString() + "\n";
    ASSERT_TRUE(errors.empty()) << all;
    world.scenes.LoadScene(0);
}

struct Rgb {
    float r, g, b;
};

// A decoded screenshot with the checks the tests make of it.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool Load(const std::string& path, std::string& error) {
        auto sprite = engine::LoadPngSprite(path, error);
        if (!sprite) return false;
        width = sprite->pixelWidth;
        height = sprite->pixelHeight;
        rgba = sprite->pixels;
        return true;
    }
    Rgb At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f};
    }
    // Pixels in the box [x0, x1) x [y0, y1) (rows from the top) that match.
    struct Found {
        long count = 0;
        double sumX = 0.0;
        double sumY = 0.0;
        double CentreX() const { return count ? sumX / count : -1.0; }
        double CentreY() const { return count ? sumY / count : -1.0; }
    };
    Found Find(const std::function<bool(const Rgb&)>& match, int x0 = 0, int y0 = 0, int x1 = -1,
               int y1 = -1) const {
        if (x1 < 0) x1 = width;
        if (y1 < 0) y1 = height;
        Found f;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (match(At(x, y))) {
                    ++f.count;
                    f.sumX += x;
                    f.sumY += y;
                }
        return f;
    }
    // The share of the most common colour, and how many colours there are.
    void ColourSpread(double& topShare, std::size_t& distinct) const {
        std::unordered_map<std::uint32_t, long> counts;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
            ++counts[static_cast<std::uint32_t>(rgba[i]) << 16 |
                     static_cast<std::uint32_t>(rgba[i + 1]) << 8 | rgba[i + 2]];
        long top = 0;
        for (const auto& [colour, n] : counts)
            top = std::max(top, n);
        distinct = counts.size();
        topShare = rgba.empty() ? 1.0 : static_cast<double>(top) / (static_cast<double>(rgba.size()) / 4.0);
    }
};

// Hue in degrees, saturation and value, all of a colour in 0..1.
inline void ToHsv(const Rgb& c, float& h, float& s, float& v) {
    const float mx = std::max({c.r, c.g, c.b});
    const float mn = std::min({c.r, c.g, c.b});
    v = mx;
    s = mx > 0.0f ? (mx - mn) / mx : 0.0f;
    const float d = mx - mn;
    if (d <= 1e-6f) {
        h = 0.0f;
        return;
    }
    if (mx == c.r)
        h = 60.0f * std::fmod((c.g - c.b) / d + 6.0f, 6.0f);
    else if (mx == c.g)
        h = 60.0f * ((c.b - c.r) / d + 2.0f);
    else
        h = 60.0f * ((c.r - c.g) / d + 4.0f);
}

// A matcher for a surface of colour `c` as lighting may show it: the same hue, still saturated,
// not black.
inline std::function<bool(const Rgb&)> LitLike(const engine::Color& c, float hueTolerance = 14.0f) {
    float h0, s0, v0;
    ToHsv({c.x, c.y, c.z}, h0, s0, v0);
    return [=](const Rgb& p) {
        float h, s, v;
        ToHsv(p, h, s, v);
        float dh = std::fabs(h - h0);
        dh = std::min(dh, 360.0f - dh);
        return dh <= hueTolerance && s >= std::max(0.35f, s0 * 0.6f) && v >= 0.25f;
    };
}

// A matcher for a flat (unlit) colour within a small distance.
inline std::function<bool(const Rgb&)> Near(const engine::Color& c, float tolerance = 0.06f) {
    return [=](const Rgb& p) {
        return std::fabs(p.r - c.x) <= tolerance && std::fabs(p.g - c.y) <= tolerance &&
               std::fabs(p.b - c.z) <= tolerance;
    };
}

inline engine::Color Hex(const char* hex) {
    auto nibble = [](char ch) { return ch <= '9' ? ch - '0' : (ch | 0x20) - 'a' + 10; };
    auto byte = [&](int i) { return static_cast<float>(nibble(hex[i]) * 16 + nibble(hex[i + 1])) / 255.0f; };
    return engine::Color(byte(1), byte(3), byte(5), 1.0f);
}

// A window for a test: no terminal chatter, one fixed step a frame, no sound device.
inline platform::DesktopAppOptions TestWindowOptions() {
    platform::DesktopAppOptions options;
    options.window.quiet = true;
    options.lockstep = true;
    options.audio = false;
    return options;
}

// The name of a test run with shadows forced on or off, for a suite instantiated over both.
inline std::string ShadowModeName(const testing::TestParamInfo<platform::ShadowMode>& info) {
    return info.param == platform::ShadowMode::Always ? "On" : "Off";
}

// The main camera of a small test hall: at `position`, looking at the middle of the floor.
inline engine::Camera& AddMainCamera(engine::World& world, const engine::vec3& position) {
    engine::SceneObject& object = world.CreateObject("Camera");
    object.SetPosition(position);
    object.LookAt(engine::vec3(0, 0, 0));
    auto& camera = object.AddComponent<engine::Camera>();
    camera.isMain = true;
    return camera;
}

// A light grey floor 30 m square around the origin; returns its material for the casters on it.
inline std::shared_ptr<engine::Material> AddGreyFloor(engine::World& world) {
    auto grey = std::make_shared<engine::Material>();
    grey->color = Hex("#d0d0d0");
    engine::SceneObject& floor = world.CreateObject("Floor");
    floor.SetLocalScale(engine::vec3(3.0f, 1.0f, 3.0f));
    auto& renderer = floor.AddComponent<engine::MeshRenderer>();
    renderer.mesh = engine::MeshKind::Plane;
    renderer.materials.push_back(grey);
    return grey;
}

} // namespace window_testing
