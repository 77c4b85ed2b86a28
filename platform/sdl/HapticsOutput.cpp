/*
 * Finds one device that can rumble and plays each frame's pulses on it as a single rumble. Refresh
 * leaves at most one handle open, a controller or a haptic device, and Send only uses what Refresh
 * found. The counters add up pulses, not calls, and survive Refresh and Close.
 */
#include "platform/sdl/HapticsOutput.h"

#include <SDL.h>
#include <algorithm>

namespace platform {

HapticsOutput::~HapticsOutput() {
    Close();
}

// Nulling both pointers makes a second Close harmless, so Refresh and the destructor can call it
// at any time.
void HapticsOutput::Close() {
    if (controller_) SDL_GameControllerClose(controller_);
    if (haptic_) SDL_HapticClose(haptic_);
    controller_ = nullptr;
    haptic_ = nullptr;
}

void HapticsOutput::Refresh() {
    Close();
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        if (SDL_GameController* c = SDL_GameControllerOpen(i)) {
            if (SDL_GameControllerHasRumble(c)) {
                controller_ = c;
                return;
            }
            SDL_GameControllerClose(c);
        }
    }
    if (SDL_NumHaptics() > 0) {
        if (SDL_Haptic* h = SDL_HapticOpen(0)) {
            if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
                haptic_ = h;
                return;
            }
            SDL_HapticClose(h);
        }
    }
}

void HapticsOutput::Send(const std::vector<int>& pulsesMs) {
    if (pulsesMs.empty()) return;
    if (!HasDevice()) {
        dropped_ += static_cast<int>(pulsesMs.size());
        return;
    }
    // Pulses asked for in one frame overlap on the device; the longest carries them all.
    const int ms = std::max(1, *std::max_element(pulsesMs.begin(), pulsesMs.end()));
    bool ok = false;
    if (controller_)
        ok = SDL_GameControllerRumble(controller_, 0xA000, 0xC000, static_cast<Uint32>(ms)) == 0;
    else if (haptic_)
        ok = SDL_HapticRumblePlay(haptic_, 0.75f, static_cast<Uint32>(ms)) == 0;
    if (ok)
        delivered_ += static_cast<int>(pulsesMs.size());
    else
        dropped_ += static_cast<int>(pulsesMs.size());
}

} // namespace platform
