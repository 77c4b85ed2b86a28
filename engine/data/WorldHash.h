#pragma once

#include <cstdint>
#include <string>

namespace engine {

class World;
class SceneObject;

// A 64-bit fingerprint (FNV-1a) of what the loaded objects are: every object in tree order (roots
// in order, each depth-first) with its name, tag, active flag and local transform, and each
// component with its type, enabled flag and every registered field, runtime state included, in
// registration order. Two worlds that a player could not tell apart hash alike; a run that
// diverges anywhere shows it in one number, cheaply enough to take every frame.
//
// What is hashed is meaning, never memory: a handle counts as the path of what it names (a
// component handle also as its type and place on the object), an asset as its file, so the order
// in which unrelated things were allocated changes nothing. Floats count by their bits: -0 and +0
// differ (division and atan2 tell them apart, so a run that produced one where another produced
// the other has diverged), while every NaN counts as one (payloads depend on the instruction that
// made them, and nothing in the game reads them). The clock, the random generator and the data
// assets' own fields are not part of it: a run resumed from a save has a clock of its own.
std::uint64_t HashWorld(const World& world);

// The part of HashWorld that a player can see or that still runs: every object active in the
// hierarchy exactly as HashWorld takes it, and every object switched off (itself or through a
// parent) by its name, tag and own active flag alone, its children likewise, without its transform
// or components. What is switched off is neither drawn nor run, so what it last held (a gone buy
// zone's filled slider, the layout a panel got while it was on, the player it last saw) can never
// show; a run resumed from a save, where such objects were never on, differs from the unbroken run
// there and nowhere a player can look. Whether an object is on, and what it is called, still counts:
// a purchase lost on a reload shows as a machine that stays off. Every finite float (a position, an
// angle, a slider, a colour) counts as its nearest multiple of kVisibleStep, a quarter of a
// millimetre or a 4096th of a pixel: the rounding noise of a walk that took another float path to
// the same place (a player standing 1e-6 m off the spot a reloaded one starts on, sinking 3e-8 m into
// the floor later) is below anything drawn, while a part that moved, a car a stage behind or a label
// one coin short is not. Infinities and NaN count as in HashWorld.
inline constexpr double kVisibleStep = 1.0 / 4096.0;
std::uint64_t HashVisibleWorld(const World& world);
// The same for one object and its subtree.
std::uint64_t HashObject(const SceneObject& object);

// The hash as the command line prints it: 16 lower-case hex digits.
std::string HashText(std::uint64_t hash);

}  // namespace engine
