/*
 * Turns the world's state after each frame into printed lines by comparing it with what was last
 * seen. AfterFrame drives it: a pending scene load comes first, then the labels and the loading
 * screen, and then one walk of the components feeds the purchase, car, sale and upgrade checks.
 * These remember each object between frames and print when its state changes. The callback set by
 * Attach drops those memories when a scene loads, so Attach has to run before the first load that
 * should be reported.
 */
#include "HeadlessReport.h"

#include <algorithm>
#include <cstdio>

#include "app/autopilot/Components.h"
#include "engine/core/World.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/assembly/CarController.h"
#include "game/assembly/RailController.h"
#include "game/core/UIManager.h"
#include "game/economy/BuyAITrigger.h"
#include "game/economy/BuyExtraCarriage.h"
#include "game/economy/BuyMachines.h"
#include "game/economy/BuyPlaceTrigger.h"
#include "game/economy/BuyZone.h"
#include "game/player/UpgradeCharacterSystem.h"
#include "game/production/MachineUpgradeUIOpener.h"
#include "game/sales/CustomerController.h"

namespace {

// What the report watches, gathered in one walk of the scenes (inactive objects too: a zone not
// yet revealed counts towards "everything unlocked").
struct Watched {
    std::vector<const BuyZone*> zones;
    std::vector<const CarController*> cars;
    std::vector<const CustomerController*> customers;
    std::vector<const UpgradeCharacterSystem*> desks;
    std::vector<const MachineUpgradeUIOpener*> stations;

    explicit Watched(const engine::World& world) {
        autopilot::ForEachComponent(world, true, [this](const engine::Component& c) {
            using autopilot::As;
            // The first match wins, so a component lands in one list at most. Zones, desks and
            // stations are taken even when switched off; cars and customers only while active and
            // enabled.
            if (auto* z = autopilot::AsOneOf<BuyZone, BuyMachines, BuyPlaceTrigger, BuyAITrigger, BuyExtraCarriage>(c))
                zones.push_back(z);
            else if (auto* car = As<CarController>(c); car && c.IsActiveAndEnabled())
                cars.push_back(car);
            else if (auto* customer = As<CustomerController>(c); customer && c.IsActiveAndEnabled())
                customers.push_back(customer);
            else if (auto* d = As<UpgradeCharacterSystem>(c))
                desks.push_back(d);
            else if (auto* st = As<MachineUpgradeUIOpener>(c))
                stations.push_back(st);
        });
    }
};

}  // namespace

void HeadlessReport::Attach(engine::World& world) {
    // The callback holds this object's address, so the report must stay in place for as long as
    // the world can load scenes. It only notes the index: AfterFrame prints the line, and of two
    // loads before one AfterFrame only the later is printed.
    world.scenes.sceneLoaded.Connect([this](int index) {
        loadedScene_ = index;
        // What the new scene shows at its start is the starting point, not news.
        zones_.clear();
        cars_.clear();
        customers_.clear();
        levels_.clear();
        allUnlocked_ = false;
        purchases_ = 0;
    });
}

void HeadlessReport::Line(const engine::World& world, const std::string& what) {
    std::printf("[%7.2f s] %s\n", world.time.time, what.c_str());
}

void HeadlessReport::Purchases(engine::World& world, const std::vector<const BuyZone*>& zones) {
    // A scene without zones must not pass for one where everything is bought.
    bool all = !zones.empty();
    for (const BuyZone* zone : zones) {
        const bool bought = zone->phase == BuyZone::Phase::bought;
        all = all && bought;
        const std::string path = zone->Owner().Path();
        const auto seen = zones_.find(path);
        if (seen == zones_.end()) {
            // A zone bought in an earlier run turns bought on its first frame: that is no news.
            zones_[path] = bought || (!zone->saveName.empty() && world.Store().HasKey(zone->saveName));
            // The flag above already took this zone into account, so a first sighting still counts
            // towards the unlocked check.
            continue;
        }
        if (bought && !seen->second) {
            const bool hire = dynamic_cast<const BuyAITrigger*>(zone) != nullptr;
            Line(world, std::string(hire ? "hire " : "purchase ") + path + " " + std::to_string(zone->value));
            ++purchases_;
        }
        seen->second = bought;
    }
    // Prints on the change to all bought, and only after a purchase line in this scene. A save
    // that already owns all 12 zones stays silent; buying the twelfth in this run gives
    // "all-unlocked 12".
    if (all && !allUnlocked_ && purchases_ > 0) Line(world, "all-unlocked " + std::to_string(zones.size()));
    allUnlocked_ = all;
}

void HeadlessReport::Cars(engine::World& world, const std::vector<const CarController*>& cars) {
    std::erase_if(cars_, [](const SeenCar& s) { return !s.car; });
    for (const CarController* car : cars) {
        auto it = std::find_if(cars_.begin(), cars_.end(), [&](const SeenCar& s) { return s.car.Get() == car; });
        // Relies on the order of the enum: progress_5 and whatever ranks above it count as built.
        const bool built = car->_currentCarProgress >= CarProgress::progress_5;
        if (it == cars_.end()) {
            // A car first seen complete is stored as built without a line, since its completion
            // was not observed.
            cars_.push_back({car, built});
            continue;
        }
        if (built && !it->built) {
            const RailController* rail = car->railController.Get();
            Line(world, "car-built " + (rail ? rail->Owner().Path() : std::string("?")));
        }
        // A car absent from this frame's list keeps its entry, so one switched off and on again is
        // compared with its earlier state.
        it->built = built;
    }
}

void HeadlessReport::Sales(engine::World& world, const std::vector<const CustomerController*>& customers) {
    std::erase_if(customers_, [](const SeenCustomer& s) { return !s.customer; });
    const Managers::UIManager* manager = Managers::UIManager::Instance();
    const int multiplier = manager ? manager->scoreMultiplier : 1;
    for (const CustomerController* customer : customers) {
        auto it = std::find_if(customers_.begin(), customers_.end(),
                               [&](const SeenCustomer& s) { return s.customer.Get() == customer; });
        if (it == customers_.end()) {
            customers_.push_back({customer, customer->served});
            // push_back may move the elements, so the iterator is taken anew.
            it = customers_.end() - 1;
            if (!customer->served) continue;
            // Unlike a car, a customer first seen already served is reported: clearing the flag
            // makes the test below see a change.
            it->served = false;
        }
        // The amount is widened first, so the product is worked out in 64 bits: 250 with a
        // multiplier of 3 prints "car-sold 750".
        if (customer->served && !it->served)
            Line(world, "car-sold " + std::to_string(static_cast<long long>(customer->moneyEarnAmount) * multiplier));
        it->served = customer->served;
    }
}

void HeadlessReport::Level(engine::World& world, const std::string& station, const char* kind,
                           const std::string& shown) {
    // The key is also the text of the line: for station Hall/Desk and kind speed, a change from 2
    // to 3 prints "upgrade Hall/Desk speed 3". The first value seen is stored silently.
    const std::string key = station + " " + kind;
    const auto it = levels_.find(key);
    if (it != levels_.end() && it->second != shown) Line(world, "upgrade " + key + " " + shown);
    levels_[key] = shown;
}

void HeadlessReport::Upgrades(engine::World& world, const std::vector<const UpgradeCharacterSystem*>& desks,
                              const std::vector<const MachineUpgradeUIOpener*>& stations) {
    for (const UpgradeCharacterSystem* desk : desks) {
        const std::string path = desk->Owner().Path();
        // The slider's fraction is dropped, so a move within the same whole number, such as 2.2 to
        // 2.9, makes no line.
        if (const engine::Slider* s = desk->sliderSpeed.Get())
            Level(world, path, "speed", std::to_string(static_cast<int>(s->value)));
        if (const engine::Slider* s = desk->sliderCapacity.Get())
            Level(world, path, "capacity", std::to_string(static_cast<int>(s->value)));
    }
    for (const MachineUpgradeUIOpener* station : stations) {
        const std::string path = station->Owner().Path();
        if (const engine::Text* t = station->Level_TxtSpeed.Get()) Level(world, path, "speed", t->text);
        if (const engine::Text* t = station->Level_TxtCapasity.Get()) Level(world, path, "capacity", t->text);
    }
}

void HeadlessReport::AfterFrame(engine::World& world) {
    if (loadedScene_ >= 0) {
        const auto& list = world.scenes.List();
        const std::string name =
            loadedScene_ < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(loadedScene_)].name : "?";
        Line(world, "scene " + std::to_string(loadedScene_) + " loaded (" + name + ")");
        loadedScene_ = -1;
    }
    const Managers::UIManager* manager = Managers::UIManager::Instance();
    if (!manager) return;
    sawManager_ = true;
    // The last text survives a scene load, so a new scene that shows the same amount prints
    // nothing.
    if (const engine::Text* t = manager->scoreText.Get(); t && t->text != money_) {
        money_ = t->text;
        Line(world, "money: " + money_);
    }
    if (const engine::Text* t = manager->levelText.Get(); t && t->text != level_) {
        level_ = t->text;
        Line(world, "level label: " + level_);
    }
    const engine::SceneObject* screen = manager->loadingScreen.Get();
    const bool loading = screen && screen->ActiveInHierarchy();
    // loading_ starts out true, so a first frame with no active loading screen also prints this
    // line, once.
    if (loading_ && !loading) Line(world, "loading finished");
    loading_ = loading;
    // Holds plain pointers into the scenes, so it is gathered anew each frame and must not be
    // kept.
    const Watched watched(world);
    Purchases(world, watched.zones);
    Cars(world, watched.cars);
    Sales(world, watched.customers);
    Upgrades(world, watched.desks, watched.stations);
}
