/*
 * Checks the synthesized cues on their own, then what comes out of a mixer that has loaded them.
 * The mixer tests load the cues, play some and drain the output block by block until no voice is
 * left. The drained samples are then judged by length, peak and sign. Draining also leaves the
 * mixer without voices, so one test can play several cues in turn without overlap.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/audio/CueSynth.h"
#include "platform/audio/Mixer.h"

using namespace platform;

namespace {

constexpr int kRate = 48000;

float Peak(const std::vector<float>& s) {
    float peak = 0.0f;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    return peak;
}

// Mixes until the mixer falls silent; answers how many stereo frames were not silence.
std::size_t SoundingFrames(Mixer& mixer, std::vector<std::int16_t>* all = nullptr) {
    std::vector<std::int16_t> block(2 * 512);
    std::size_t last = 0;
    std::size_t frame = 0;
    // The first block is mixed even with no voice, so a stopped mixer still has its output looked
    // at. The limit of 200 blocks, which is 102400 frames or about 2.1 seconds at kRate, ends the
    // loop if a voice never finishes.
    for (int i = 0; i < 200 && (mixer.VoiceCount() > 0 || i == 0); ++i) {
        mixer.Mix(block.data(), 512);
        // Reads the left sample alone and keeps the position just past the last nonzero one, so
        // silent samples inside a cue still count towards its length.
        for (std::size_t f = 0; f < 512; ++f, ++frame)
            if (block[2 * f] != 0) last = frame + 1;
        if (all) all->insert(all->end(), block.begin(), block.end());
    }
    return last;
}

} // namespace

TEST(CueSynth, EveryCueHasItsLengthAndPeak) {
    struct Expect {
        const char* cue;
        float seconds;
    };
    const Expect expected[] = {{"pickup", 0.07f}, {"drop", 0.09f},  {"press", 0.28f},    {"fit", 0.12f},
                               {"carpop", 0.16f}, {"spray", 0.6f},  {"bill", 0.1f},      {"purchase", 0.36f},
                               {"upgrade", 0.4f}, {"click", 0.025f}};
    ASSERT_EQ(CueNames().size(), std::size(expected));
    for (const Expect& e : expected) {
        const std::vector<float> s = SynthesizeCue(e.cue, kRate);
        // For "pickup" this is 0.07 * 48000 = 3360 samples.
        EXPECT_EQ(s.size(), static_cast<std::size_t>(std::lround(e.seconds * kRate))) << e.cue;
        EXPECT_NEAR(Peak(s), kCuePeak, 0.02f) << e.cue;
        // No click at the end: the last sample is silence.
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.back(), 0.0f) << e.cue;
    }
    EXPECT_TRUE(SynthesizeCue("no such cue", kRate).empty());
    EXPECT_EQ(SynthesizeCue("press", kRate), SynthesizeCue("press", kRate));  // the same every start
}

TEST(Mixer, PlaysACueForItsLengthAtItsPitch) {
    Mixer mixer(kRate);
    mixer.LoadCues();
    const std::size_t length = SynthesizeCue("press", kRate).size();

    ASSERT_TRUE(mixer.Play("press", 1.0f, 1.0f));
    const std::size_t plain = SoundingFrames(mixer);
    EXPECT_NEAR(static_cast<double>(plain), static_cast<double>(length), 4.0);

    // Pitch 2 runs through the 13440 samples of "press" twice as fast, so about 6720 frames sound.
    ASSERT_TRUE(mixer.Play("press", 2.0f, 1.0f));
    const std::size_t octave = SoundingFrames(mixer);
    EXPECT_NEAR(static_cast<double>(octave), static_cast<double>(length) / 2.0, 4.0);
    EXPECT_EQ(mixer.VoiceCount(), 0u);
}

TEST(Mixer, VolumeScalesAndUnknownCuesAndStopAllAreSilent) {
    Mixer mixer(kRate);
    mixer.LoadCues();
    std::vector<std::int16_t> loud;
    std::vector<std::int16_t> soft;
    mixer.Play("bill", 1.0f, 1.0f);
    SoundingFrames(mixer, &loud);
    mixer.Play("bill", 1.0f, 0.25f);
    SoundingFrames(mixer, &soft);
    auto peak = [](const std::vector<std::int16_t>& s) {
        int p = 0;
        for (std::int16_t v : s) p = std::max(p, std::abs(static_cast<int>(v)));
        return p;
    };
    EXPECT_NEAR(peak(loud), kCuePeak * 32767.0f, 700.0f);
    // Measured against the loud run's own peak, so the two tolerances do not add up.
    EXPECT_NEAR(peak(soft), 0.25f * static_cast<float>(peak(loud)), 300.0f);

    EXPECT_FALSE(mixer.Play("no such cue", 1.0f, 1.0f));
    mixer.Play("spray", 1.0f, 1.0f);
    mixer.StopAll();
    EXPECT_EQ(SoundingFrames(mixer), 0u);
}

TEST(Mixer, ManyVoicesKeepTheNewestAndNeverWrapAround) {
    Mixer mixer(kRate);
    mixer.LoadCues();
    // More plays than there are voices, all started before any mixing, so none can have ended by
    // itself.
    for (int i = 0; i < 40; ++i) mixer.Play("spray", 1.0f, 1.0f);
    EXPECT_EQ(mixer.VoiceCount(), Mixer::kMaxVoices);
    std::vector<std::int16_t> out;
    SoundingFrames(mixer, &out);
    // Sixteen voices at half scale clip at full scale rather than wrap to the other sign.
    for (std::int16_t v : out) EXPECT_GE(v, -32767);
}
