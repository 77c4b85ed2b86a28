#include "platform/sdl/AudioOutput.h"

#include <SDL.h>
#include <cstring>

namespace platform {

namespace {

void FillSilence(void*, Uint8* stream, int length) {
    // The mixer of future sounds goes here; until then the stream is silence.
    std::memset(stream, 0, static_cast<std::size_t>(length));
}

} // namespace

AudioOutput::~AudioOutput() {
    Close();
}

bool AudioOutput::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    subsystem_ = true;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = FillSilence;
    SDL_AudioSpec have;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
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
    if (device_) SDL_PauseAudioDevice(device_, enabled ? 0 : 1);
}

} // namespace platform
