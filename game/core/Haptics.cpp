/*
 * Asks the UIManager instance for the vibration setting at each pulse, so a changed setting
 * applies from the next pulse on.
 */
#include "game/core/Haptics.h"

#include "engine/render/Haptics.h"
#include "game/core/UIManager.h"

namespace GameHaptics {

void Pulse(engine::World& world, int milliseconds) {
    const Managers::UIManager* manager = Managers::UIManager::Instance();
    if (!manager || !manager->isVibrationEnabled) return;
    engine::Haptics::Of(world).Pulse(milliseconds);
}

}  // namespace GameHaptics
