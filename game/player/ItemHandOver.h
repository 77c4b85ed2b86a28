#pragma once

namespace engine {
class SceneObject;
}

// How a carried item changes hands. An item has one owner at a time: a floor pile (material place,
// machine input, machine output), a carry stack (the player's, a worker's), a machine's press, a
// car, the bin. The old owner often still moves it when the new one takes it (a part's landing
// jump onto the output pile, a block's jump into a stack slot); left running, the older tween
// finishes last and drops the item where the old owner wanted it, far from the new one.
//
// Every hand-over therefore calls ItemHandOver::Take on the item before it re-parents it and
// starts its own tweens (the carry stacks' AddItem and TakeItem call it, so a taker that goes
// through them needs nothing more). Take
//   - ends every tween on the item now and runs their completions, so the old owner's own work
//     still happens (a machine's landing stops its belt and schedules the raw item's end; an
//     output zone's jump asks for the next part);
//   - leaves the item where it is at this moment: the end values the completed tweens wrote are
//     undone, so the new owner's tweens start from the item's real place;
//   - re-parents it to `newParent` (null: to nothing), keeping its world position.
// A completion must therefore not count on the item being at its tween's end.
namespace ItemHandOver {

void Take(engine::SceneObject& item, engine::SceneObject* newParent);

} // namespace ItemHandOver
