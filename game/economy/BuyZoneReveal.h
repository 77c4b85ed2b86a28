#pragma once

// Steps that several kinds of buy zone share when they show what was bought.

namespace engine {
class SceneObject;
}

// The wait between revealing the bought content and removing the zone, and the pulse after it.
constexpr float kRevealWait = 1.0f;
constexpr int kRevealPulseMs = 50;
// How long bought content takes to grow to full size (ScaleInRevealed).
constexpr float kRevealScaleIn = 0.75f;

// Enables the zone's box trigger and shows its children 0 and 1 (label and sliders): the next
// zone of a chain starts untouchable and hidden. Nothing for a null zone.
void RevealBuyZone(engine::SceneObject* zone);

// Activates `content` from zero scale and bounces it up to full size over 0.75 s; then the walkable
// grid is rebuilt, so what was bought is an obstacle for the walkers.
void ScaleInRevealed(engine::SceneObject& content);
