#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class World;
}

namespace autopilot {

// What a person playing sees of the factory in one frame, gathered by looking only: positions of
// places, the signs and price labels, the piles' counts, its own stack, the guide line's target.
// Places are found by the kind of station they are, never by a fixed list of coordinates.

// A place on the floor: the object's path (for reading it again) and where its zone lies.
struct Spot {
    std::string path;
    engine::vec3 position{0.0f};
    // Half the zone's extent on the floor, x and z (0 when it has no box).
    engine::vec2 halfSize{0.0f};
};

// An item on the player's back: a raw material of the machine level it feeds, or a finished part
// of the car stage level it is fitted at.
struct CarriedItem {
    bool raw = true;
    int level = 0;
};

struct MaterialPile {
    Spot spot;
    int count = 0;
    int rawLevel = -1;  // what its items are (-1 while empty)
};

// A press: the raw material level its input sign asks for, and the part level it gives (the same
// number: the engine block press gives engine parts, and so on).
struct Press {
    std::string path;
    Spot input;
    Spot output;
    int level = 0;
    int inputCount = 0;
    int inputMax = 0;
    int outputCount = 0;
};

// A car on a rail that is open for parts (its count panel up) or waiting for its colour.
struct Car {
    Spot spot;
    int partLevel = 0;  // the part level it takes now
    int partsWanted = 0;  // what its count panel says is still missing
    bool takesParts = false;
    bool waitsForPaint = false;
};

struct Desk {
    Spot spot;
    int waitingCustomers = 0;
    bool hasCashier = false;
};

struct MoneyPile {
    Spot spot;
    int bills = 0;
};

// A buy zone that shows its price.
struct Offer {
    Spot spot;
    int price = 0;
    bool hiresWorker = false;
};

// An upgrade station: where to stand and the buttons its panel shows with their prices.
struct UpgradeStation {
    Spot spot;
    struct Choice {
        std::string button;  // path of the button
        int price = 0;       // -1 for "MAX"
        bool clickable = false;
    };
    std::vector<Choice> choices;
    bool panelOpen = false;
};

struct SceneView {
    bool playing = false;  // a player under control is there
    double time = 0.0;
    engine::vec3 player{0.0f};
    int money = 0;
    std::vector<CarriedItem> stack;
    int capacity = 0;

    std::vector<MaterialPile> materials;
    std::vector<Press> presses;
    std::vector<Car> cars;
    std::optional<Desk> desk;
    std::vector<MoneyPile> moneyPiles;
    std::vector<Offer> offers;
    std::vector<UpgradeStation> upgrades;
    std::optional<Spot> trash;
    // The colour buttons of the paint panel while it is up.
    std::vector<std::string> paintButtons;
    // Where the tutorial's guide line points, while it is shown.
    std::optional<Spot> guide;

    bool StackFull() const { return static_cast<int>(stack.size()) >= capacity; }
};

SceneView See(const engine::World& world);

}  // namespace autopilot
