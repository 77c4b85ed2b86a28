#pragma once

#include <functional>
#include <string>

namespace engine {
class World;
}

namespace platform {

// What the game asks of the desktop window.
struct WindowOptions {
    int width = 540; // window size in screen units; portrait like the phone the game is for
    int height = 960;
    std::string title = "Factory";
    // Stop after this many rendered frames (< 0: until the window closes).
    long frames = -1;
    // With a file: render `frames` frames (default 1), one fixed step each, write the last one
    // as a PNG and stop.
    std::string screenshotFile;
    std::string dataDir;  // where texts' named fonts are looked for
    std::string fontFile; // empty: the default font (FACTORY_FONT, else DejaVu Sans Bold)
    // Asked every frame; true ends the run as closing the window would (SIGINT, SIGTERM).
    std::function<bool()> stopRequested;
    // Called before each fixed step, after the player's input has been written into world.input
    // (scripted input may add to it or replace it).
    std::function<void()> beforeStep;
    // Called once, right after the first frame was handed to the screen.
    std::function<void()> afterFirstFrame;
    // The game's own preparation of the world (reading and checking its data, starting its first
    // scene), run on another thread while SDL, the window and the GL context come up, which on a
    // software rasteriser takes the longest part of the start. Nothing touches the world until it
    // has returned; a status other than 0 ends the run with that status before anything is drawn
    // (the preparation says why).
    std::function<int()> whileOpening;
    bool developerOverlay = false; // start with the F1 overlay open
    bool quiet = false;
};

// Whether a window can be opened here: a display is named in the environment. Touches neither SDL
// nor GL, so a headless decision can be made without either.
bool DisplayAvailable();

// Opens the window on an already loaded world (its first scene started; or one that whileOpening
// prepares) and plays until the window closes, `frames` have been rendered or a stop is requested;
// the progress store is flushed on the way out. Answers the exit status: 0, whileOpening's status
// when that is not 0, or 1 with a message when the window, the GL context, the shaders or the font
// cannot be had, or the screenshot cannot be written.
int RunWindowed(engine::World& world, const WindowOptions& options);

} // namespace platform
