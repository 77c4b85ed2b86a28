#pragma once

#include <cstddef>
#include <vector>

namespace platform {

enum class ShadowMode {
    Auto,   // drawn while the frame rate allows (see ShadowSwitch)
    Always, // drawn whatever it costs: screenshots and tests, whose pictures must not depend on
            // the machine's speed
    Never,
};

// Decides, frame by frame, whether the sun's shadow map is drawn. On a slow renderer (a software
// rasteriser, a small phone) the shadow pass and the per-pixel lookup cost about as much as the
// rest of the frame together. The time measured is the drawing and presenting of a frame (the
// simulation and loading are not the renderer's doing). When the median of a window of kWindow
// frames passes kDropAboveMs (slower than about 33 frames a second, a 60 Hz display's step down
// to 30 included) shadows are dropped, and the number of shadow casters then in view is
// remembered. They come back once the casters in view have stayed below half that number for a
// whole window (what made the frame slow has gone), or for a trial after kRetryFrames frames,
// twice as long after each trial that was still too slow. The first window after the mode is set
// or a new scene is shown is not judged (shaders are compiled and meshes uploaded on first use,
// and what a scene costs to draw is not what the last one did), and the median ignores single
// long frames.
class ShadowSwitch {
public:
    static constexpr std::size_t kWindow = 60;
    static constexpr double kDropAboveMs = 30.0;
    static constexpr long kRetryFrames = 600;

    explicit ShadowSwitch(ShadowMode mode = ShadowMode::Auto) : mode_(mode) {}

    void SetMode(ShadowMode mode);
    // Another scene is shown: shadows are on again, judged afresh after a warm-up window.
    void SceneChanged();
    ShadowMode Mode() const { return mode_; }
    // One frame: how long it took to draw and present (ms), and how many casters it had in view.
    void Frame(double frameMs, std::size_t casters);
    bool On() const;
    // How often Auto has dropped shadows since the mode was set.
    int Drops() const { return drops_; }

private:
    void Restart();

    ShadowMode mode_;
    bool dropped_ = false;
    std::size_t castersWhenDropped_ = 0;
    std::vector<double> frameMs_; // this window's frames
    std::size_t fewerCasters_ = 0; // frames in a row below half castersWhenDropped_
    long droppedFrames_ = 0;
    long retryAfter_ = kRetryFrames;
    bool trial_ = false; // back on for a trial after a drop
    std::size_t warmUp_ = kWindow;
    int drops_ = 0;
};

} // namespace platform
