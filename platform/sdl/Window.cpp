/*
 * Decides whether a display is named and runs the desktop app from opening to exit status,
 * printing failures to stderr.
 */
#include "platform/sdl/Window.h"

#include "platform/sdl/DesktopApp.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

bool DisplayAvailable() {
#if defined(__linux__) || defined(__FreeBSD__)
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x11 && *x11) || (wayland && *wayland);
#else
    return true;
#endif
}

int RunWindowed(engine::World& world, const WindowOptions& options) {
    DesktopApp app(world);
    DesktopAppOptions o;
    o.window = options;
    std::string error;
    if (!app.Open(o, error)) {
        // A non-zero preparation status, say 3, is returned as it is and without a message, since
        // the preparation has already given its reason.
        const int prepared = app.PreparedStatus();
        if (prepared == 0) std::fprintf(stderr, "factory: %s\n", error.c_str());
        app.Close();
        return prepared != 0 ? prepared : 1;
    }
    while (app.RunFrame()) {
    }
    const std::string failure = app.LastError();
    app.Close();
    if (!failure.empty()) {
        std::fprintf(stderr, "factory: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}

} // namespace platform
