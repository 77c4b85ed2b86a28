#include "platform/sdl/AudioOutput.h"

#include <SDL.h>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

void FillFromMixer(void* mixer, Uint8* stream, int length) {
    static_cast<Mixer*>(mixer)->Mix(reinterpret_cast<std::int16_t*>(stream),
                                    static_cast<std::size_t>(length) / (2 * sizeof(std::int16_t)));
}

// ALSA's library writes its own complaints to stderr while SDL probes for a device (a machine
// without a sound card prints a dozen lines). Whether a device opened is reported by the caller in
// one line; the library's text is kept off the terminal for the length of the probe.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

} // namespace

AudioOutput::~AudioOutput() {
    Close();
}

bool AudioOutput::Open(std::string* why) {
    mixer_.LoadCues();
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (why) *why = SDL_GetError();
        return false;
    }
    subsystem_ = true;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = mixer_.SampleRate();
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = FillFromMixer;
    want.userdata = &mixer_;
    SDL_AudioSpec have;
    // The mixer makes exactly this format: SDL converts for devices that want another.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        if (why) *why = SDL_GetError();
        return false;
    }
    SDL_PauseAudioDevice(device_, enabled_ ? 0 : 1);
    return true;
}

void AudioOutput::Close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
}

void AudioOutput::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled) mixer_.StopAll();
    if (device_) SDL_PauseAudioDevice(device_, enabled ? 0 : 1);
}

void AudioOutput::Play(std::string_view cue, float pitch, float volume) {
    if (enabled_ && device_) mixer_.Play(cue, pitch, volume);
}

} // namespace platform
