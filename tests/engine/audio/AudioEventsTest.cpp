/*
 * Checks how sound requests travel from a source, or a direct Play call, into the world's
 * AudioEvents queue, and what a reader then takes out. Each test creates its own objects in the
 * fixture's world, plays cues and drains the queue through Heard(). Whether a cue is heard depends
 * on the state of listener and source at the moment of the play, so the order of switching,
 * playing and draining matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/audio/AudioEvents.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/render/AudioListener.h"

using namespace engine;

namespace {

struct AudioEventsTest : ::testing::Test {
    World world;
    std::vector<SoundRequest> heard;

    AudioEventsTest() { world.log.enabled = false; }

    // Drains the queue and replaces what the last call left in heard, so call it once per check
    // and then read heard directly; a second call would lose the requests.
    std::vector<SoundRequest>& Heard() {
        AudioEvents::Of(world).TakePending(heard);
        return heard;
    }
};

} // namespace

TEST_F(AudioEventsTest, SoundIsHeardOnlyThroughAnActiveListener) {
    SceneObject& camera = world.CreateObject("Camera");
    SceneObject& speaker = world.CreateObject("Speaker");
    auto& source = speaker.AddComponent<AudioSource>();

    source.PlayOneShot("pickup");
    EXPECT_TRUE(Heard().empty()) << "no listener yet";

    auto& listener = camera.AddComponent<AudioListener>();
    source.PlayOneShot("pickup");
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_EQ(heard[0].cue, "pickup");

    // The game's sound setting: the listener switched off is silence, not sound saved for later.
    listener.SetEnabled(false);
    source.PlayOneShot("drop");
    // Switched back on before the queue is read, so an empty result shows the cue was dropped when
    // it was played.
    listener.SetEnabled(true);
    EXPECT_TRUE(Heard().empty());

    camera.SetActive(false);
    source.PlayOneShot("drop");
    EXPECT_TRUE(Heard().empty());
    camera.SetActive(true);
    source.PlayOneShot("drop");
    EXPECT_EQ(Heard().size(), 1u);
}

TEST_F(AudioEventsTest, SourcesCarryPitchVolumeAndFrameAndAreSilentWhenOff) {
    world.CreateObject("Camera").AddComponent<AudioListener>();
    SceneObject& speaker = world.CreateObject("Speaker");
    auto& source = speaker.AddComponent<AudioSource>();
    source.pitch = 1.5f;
    source.volume = 0.5f;
    world.Step(1.0f / 60.0f);
    world.Step(1.0f / 60.0f);

    source.PlayOneShot("bill", 1.2f);
    ASSERT_EQ(Heard().size(), 1u);
    // The source's pitch multiplies the call's: 1.5 * 1.2 = 1.8.
    EXPECT_FLOAT_EQ(heard[0].pitch, 1.8f);
    EXPECT_FLOAT_EQ(heard[0].volume, 0.5f);
    EXPECT_EQ(heard[0].frame, world.time.frameCount);

    source.SetEnabled(false);
    source.PlayOneShot("bill");
    EXPECT_TRUE(Heard().empty());

    // A component of an object without a source plays the cue at plain pitch and volume.
    auto& plain = world.CreateObject("Plain").AddComponent<AudioListener>();
    AudioSource::PlayFrom(plain, "click");
    // Two listeners are active by now, yet one play makes one request.
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_FLOAT_EQ(heard[0].pitch, 1.0f);
    EXPECT_FLOAT_EQ(heard[0].volume, 1.0f);
}

TEST_F(AudioEventsTest, BadPitchAndVolumeAreBoundedAndTheQueueIsCapped) {
    world.CreateObject("Camera").AddComponent<AudioListener>();
    AudioEvents& audio = AudioEvents::Of(world);
    // NaN pitch falls back to 1, and volume 1e9 is cut to 1.
    audio.Play("a", std::numeric_limits<float>::quiet_NaN(), 1e9f, 1);
    // Pitch 100 is cut to 4, and volume -3 is raised to 0.
    audio.Play("b", 100.0f, -3.0f, 1);
    audio.Play("", 1.0f, 1.0f, 1);
    ASSERT_EQ(Heard().size(), 2u);
    EXPECT_FLOAT_EQ(heard[0].pitch, 1.0f);
    EXPECT_FLOAT_EQ(heard[0].volume, 1.0f);
    EXPECT_FLOAT_EQ(heard[1].pitch, 4.0f);
    EXPECT_FLOAT_EQ(heard[1].volume, 0.0f);

    // Only the final cue differs, which proves that the newest request survives the cap.
    for (int i = 0; i < 100; ++i) audio.Play(i == 99 ? "last" : "x", 1.0f, 1.0f, 1);
    ASSERT_EQ(Heard().size(), AudioEvents::kMaxPending);
    EXPECT_EQ(heard.back().cue, "last");
}
