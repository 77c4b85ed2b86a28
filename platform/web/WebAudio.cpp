/*
 * Feeds the page's sound from the C++ mixer and drops cues until the page is really playing. Open
 * loads the cues and gives the script the mixer's address; the first gesture then builds the audio
 * node, which calls factory_audio_fill for each block it needs. Once that node is connected,
 * factory_audio_started sets the flag that Play checks beside the enabled state.
 */
#include "platform/web/WebAudio.h"

#include <cstdint>
#include <emscripten.h>

namespace {

bool audioRunning = false;

// Starts Web Audio on the page's first touch, click or key (browsers refuse it before). A script
// processor pulls the mixer's 16-bit stereo frames on the page's thread, the one the game runs on.
// clang-format off
EM_JS(void, factory_audio_install, (void* mixer, int sampleRate), {
    var frames = 2048;
    var started = false;
    function start() {
        // All three listeners stay registered, so this flag lets one gesture build the context;
        // set before the try, it also rules out a retry after a failure.
        if (started) return;
        started = true;
        try {
            var Context = window.AudioContext || window.webkitAudioContext;
            var context = new Context({sampleRate: sampleRate});
            var node = context.createScriptProcessor(frames, 0, 2);
            // Four bytes per frame, two channels of two bytes: 2048 frames take 8192 bytes, reused
            // by every callback.
            var buffer = _malloc(frames * 4);
            node.onaudioprocess = function(event) {
                var n = event.outputBuffer.length;
                var left = event.outputBuffer.getChannelData(0);
                var right = event.outputBuffer.getChannelData(1);
                for (var done = 0; done < n; done += frames) {
                    var count = Math.min(frames, n - done);
                    _factory_audio_fill(mixer, buffer, count);
                    // HEAP16 counts 16-bit samples, hence the halved byte address. The view is
                    // taken after the fill, because heap growth replaces HEAP16.
                    var samples = HEAP16.subarray(buffer >> 1, (buffer >> 1) + count * 2);
                    for (var i = 0; i < count; ++i) {
                        left[done + i] = samples[2 * i] / 32768;
                        right[done + i] = samples[2 * i + 1] / 32768;
                    }
                }
            };
            node.connect(context.destination);
            context.resume();
            _factory_audio_started();
        } catch (e) {
            console.warn("factory: no sound (" + e + ")");
        }
    }
    ["touchend", "mousedown", "keydown"].forEach(function(type) {
        window.addEventListener(type, start, {capture: true});
    });
});
// clang-format on

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void factory_audio_fill(void* mixer, std::int16_t* out, int frames) {
    static_cast<platform::Mixer*>(mixer)->Mix(out, static_cast<std::size_t>(frames));
}

EMSCRIPTEN_KEEPALIVE void factory_audio_started() {
    audioRunning = true;
}

} // extern "C"

namespace platform {

void WebAudio::Open() {
    mixer_.LoadCues();
    // The script keeps this address for its callbacks, so this object must neither move nor die
    // afterwards.
    factory_audio_install(&mixer_, mixer_.SampleRate());
}

void WebAudio::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled_) mixer_.StopAll();
}

void WebAudio::Play(std::string_view cue, float pitch, float volume) {
    if (enabled_ && audioRunning) mixer_.Play(cue, pitch, volume);
}

} // namespace platform
