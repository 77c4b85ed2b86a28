#pragma once

#include <vector>

struct _SDL_GameController;
struct _SDL_Haptic;

namespace platform {

// Sends the world's haptic pulses to whatever can rumble: a game controller, else the first
// haptic device (a phone's vibrator under SDL). Without either, pulses go nowhere; they are
// still counted.
class HapticsOutput {
public:
    HapticsOutput() = default;
    HapticsOutput(const HapticsOutput&) = delete;
    HapticsOutput& operator=(const HapticsOutput&) = delete;
    ~HapticsOutput();

    // Looks for a device; call again when one is plugged in or out.
    void Refresh();
    void Close();
    void Send(const std::vector<int>& pulsesMs);

    bool HasDevice() const { return controller_ || haptic_; }
    int Delivered() const { return delivered_; }
    int Dropped() const { return dropped_; }

private:
    _SDL_GameController* controller_ = nullptr;
    _SDL_Haptic* haptic_ = nullptr;
    int delivered_ = 0;
    int dropped_ = 0;
};

} // namespace platform
