#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {
class World;
}
class BuyZone;
class CarController;
class CustomerController;
class MachineUpgradeUIOpener;
class UpgradeCharacterSystem;

// What a player would see change, as plain lines for a headless run: the money and level
// labels, the end of the loading screen, scene loads, and the events a player notices.
//
// Every line is "[%7.2f s] " (the simulated time) and then the line's words, separated by single
// spaces. The event lines are stable and meant for other tools to read:
//   purchase <zone> <price>           a buy zone was paid off (<zone>: its object path)
//   hire <zone> <price>               a worker's (or the cashier's) buy zone was paid off
//   all-unlocked <zones>              the last buy zone of the scene was bought
//   car-built <rail>                  a car got its last part (<rail>: the rail's object path)
//   car-sold <money>                  a customer paid at the desk; <money>: what its bills are
//                                     worth once collected
//   upgrade <station> <kind> <level>  a level was bought at an upgrade station (<kind>: speed or
//                                     capacity; <station>: its object path)
//   dead-end <since>                  (--autoplay) the autopilot has had nothing to do and nothing
//                                     to buy since <since> seconds, for five minutes
// Zones bought and levels reached before the run (in the save) make no line.
class HeadlessReport {
public:
    void Attach(engine::World& world);
    // Prints the lines of the frame just stepped.
    void AfterFrame(engine::World& world);

private:
    void Line(const engine::World& world, const std::string& what);
    void Purchases(engine::World& world, const std::vector<const BuyZone*>& zones);
    void Cars(engine::World& world, const std::vector<const CarController*>& cars);
    void Sales(engine::World& world, const std::vector<const CustomerController*>& customers);
    void Upgrades(engine::World& world, const std::vector<const UpgradeCharacterSystem*>& desks,
                  const std::vector<const MachineUpgradeUIOpener*>& stations);
    void Level(engine::World& world, const std::string& station, const char* kind, const std::string& shown);

    std::string money_;
    std::string level_;
    bool loading_ = true;
    bool sawManager_ = false;
    int loadedScene_ = -1;

    // Buy zones by path: whether each was bought when last seen.
    std::map<std::string, bool> zones_;
    bool allUnlocked_ = false;
    int purchases_ = 0;  // zones bought in this run
    struct SeenCar {
        engine::Ref<CarController> car;
        bool built = false;
    };
    std::vector<SeenCar> cars_;
    struct SeenCustomer {
        engine::Ref<CustomerController> customer;
        bool served = false;
    };
    std::vector<SeenCustomer> customers_;
    // Upgrade levels as last shown, by "station kind".
    std::map<std::string, std::string> levels_;
};
