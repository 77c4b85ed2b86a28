#pragma once

// The one place the portable renderer takes its GL declarations from: OpenGL ES 3.0, which is
// also WebGL 2. Nothing under gles/ may call a function outside that set, so the browser build can
// reuse these files unchanged; a desktop 3.3 core context runs the same calls.
#include <GLES3/gl3.h>
#include <string>
#include <string_view>

namespace platform {

// What the context turned out to be. Shaders are written for GLSL ES 3.00; a desktop core
// context gets the same text with its version line rewritten.
struct GlProfile {
    bool desktopCore = false;
};

// The shader text for the profile: "#version 300 es" becomes "#version 330 core" on a desktop
// context (the precision statements that follow are accepted and ignored there).
std::string AdaptShaderSource(std::string_view source, const GlProfile& profile);

} // namespace platform
