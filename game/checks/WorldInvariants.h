#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {
class World;
}

// What must hold in a running factory at any moment between frames, looked at from outside:
//  - every carried item (an object with an ItemController) is in exactly one list: a floor pile
//    (material place, machine input, machine output) or a carry stack (the player's, a worker's),
//    and at most once in it; an item in no list is one a machine holds (in its press, or the part
//    sliding out) or one already on its way out (destroyed, or due to be). A carried item hangs
//    under its carrier;
//  - no rail place and no parking place is held by two cars, and a place a car holds is marked
//    as taken (so no other car can pick it);
//  - the money equals what the save held plus everything earned minus everything spent (the
//    money's own ledger), and the saved money is the money.
struct InvariantReport {
    std::vector<std::string> violations;
    std::size_t liveObjects = 0;
    std::size_t items = 0;  // carried items alive

    bool Ok() const { return violations.empty(); }
};

// Reads the world only (the saved money through the store, which is why it is not const).
InvariantReport CheckWorldInvariants(engine::World& world);
