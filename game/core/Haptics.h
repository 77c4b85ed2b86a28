#pragma once

namespace engine {
class World;
}

// Every haptic pulse of the game goes through here: it reaches the device only while the player
// has vibration switched on (and a game state exists to say so).
namespace GameHaptics {
void Pulse(engine::World& world, int milliseconds);
}
