/*
 * Audits the world in one pass and writes each broken rule as a sentence into an InvariantReport.
 * Item lists and machine holds are gathered first and then compared with the items that exist;
 * cars are matched against the rail and parking places they claim; the money is compared with its
 * ledger and with the store. Nothing is repaired, and one violation does not stop the pass, so a
 * single report can name several.
 */
#include "game/checks/WorldInvariants.h"

#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/store/ProgressStore.h"
#include "game/assembly/CarController.h"
#include "game/assembly/CarGoParking.h"
#include "game/assembly/CarParkingPlaceController.h"
#include "game/assembly/CarRailController.h"
#include "game/assembly/RailController.h"
#include "game/core/UIManager.h"
#include "game/player/AIStakeController.h"
#include "game/player/ItemController.h"
#include "game/player/PlayerStackController.h"
#include "game/production/GetMaterialFromMachine.h"
#include "game/production/MachineController.h"
#include "game/production/MaterialPlaceController.h"

namespace {

using engine::Ref;
using engine::SceneObject;

// Builds a fresh vector on each call; the pointers are borrowed from the world and must not be
// kept past the check.
template <class T>
std::vector<T*> All(const engine::World& world) {
    std::vector<T*> out;
    for (SceneObject* root : world.Roots()) root->GetComponentsInChildren<T>(out, true);
    return out;
}

// Leaving: destroyed, or it (or a parent) is due to be.
bool OnItsWayOut(const engine::World& world, const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (world.DestroyScheduled(*o)) return true;
    return false;
}

// Gathers where each item is, then looks for items that are nowhere. Call List and HeldByMachine
// for every holder before Finish, because an item whose holder has not been entered yet would be
// reported as lost.
class ItemCheck {
public:
    ItemCheck(const engine::World& world, InvariantReport& report) : world_(world), report_(report) {}

    // `carrier`: the object an item of this list must hang under (null for a floor pile).
    void List(const std::string& name, const std::vector<Ref<SceneObject>>& list, const SceneObject* carrier) {
        for (const Ref<SceneObject>& ref : list) {
            const SceneObject* item = ref.Get();
            if (!item) continue;  // destroyed where it lay: only its place is left
            // emplace keeps the first entry, so an item met again is reported against the list
            // that had it first. Equal names mean the same list holds it twice, which is why the
            // names passed in carry the owner's path.
            auto [it, first] = holder_.emplace(item, name);
            if (!first)
                report_.violations.push_back("item " + item->Path() + " is in two lists: " + it->second +
                                             (it->second == name ? " (twice)" : " and " + name));
            if (carrier && !item->IsChildOf(*carrier))
                report_.violations.push_back("item " + item->Path() + " is carried by " + name +
                                             " but does not hang under it");
        }
    }
    // Held items go into a set of their own, so a machine holding an item that is also in a list
    // is not reported as a duplicate.
    void HeldByMachine(const SceneObject* item) {
        if (item) held_.insert(item);
    }
    void Finish() {
        for (const ItemController* c : All<ItemController>(world_)) {
            const SceneObject& item = c->Owner();
            // Templates and leaving items are skipped before the count, so report.items covers
            // only items that must have a holder.
            if (item.IsTemplate() || OnItsWayOut(world_, item)) continue;
            ++report_.items;
            if (holder_.count(&item) == 0 && held_.count(&item) == 0)
                report_.violations.push_back("item " + item.Path() + " is in no list and no machine holds it");
        }
    }

private:
    const engine::World& world_;
    InvariantReport& report_;
    std::unordered_map<const SceneObject*, std::string> holder_;
    std::set<const SceneObject*> held_;
};

// A new kind of component that keeps items needs its own loop here, before Finish; otherwise its
// items are reported as being in no list.
void CheckItems(const engine::World& world, InvariantReport& report) {
    ItemCheck check(world, report);
    for (const MaterialPlaceController* p : All<MaterialPlaceController>(world))
        check.List("material place " + p->Owner().Path(), p->singleMaterial, nullptr);
    // A machine can account for items in three ways: its input list, the item being converted and
    // the new box. The last two may be null, which HeldByMachine ignores.
    for (const MachineController* m : All<MachineController>(world)) {
        check.List("machine input " + m->Owner().Path(), m->convertedMaterials, nullptr);
        check.HeldByMachine(m->convertingItem.Get());
        check.HeldByMachine(m->newBox.Get());
    }
    for (const GetMaterialFromMachine* o : All<GetMaterialFromMachine>(world))
        check.List("machine output " + o->Owner().Path(), o->singleMaterial, nullptr);
    for (const PlayerStackController* s : All<PlayerStackController>(world))
        check.List("stack " + s->Owner().Path(), s->stackedMaterials, &s->Owner());
    for (const AIStakeController* s : All<AIStakeController>(world))
        check.List("stack " + s->Owner().Path(), s->stackedMaterials, &s->Owner());
    check.Finish();
}

// Works from the cars to the places: each car enters the place it claims into a map, and a second
// car claiming the same key is the violation. A place marked taken that no car claims goes
// unreported.
void CheckPlaces(engine::World& world, InvariantReport& report) {
    std::map<std::pair<const RailController*, int>, std::string> railHolder;
    std::map<int, std::string> parkingHolder;
    CarParkingPlaceController* parking = CarParkingPlaceController::instance();
    for (const CarController* car : All<CarController>(world)) {
        const SceneObject& o = car->Owner();
        if (o.IsTemplate() || o.IsBeingDestroyed()) continue;
        const auto* road = o.GetComponent<CarGoParking>();
        const auto* mover = o.GetComponent<CarRailController>();
        RailController* rail = car->railController.Get();
        // A car without a CarGoParking component counts as still on its rail.
        const bool onRail = !road || !road->isAlreadyGone;
        if (onRail && rail && mover && mover->_placeIndex >= 0) {
            const int index = mover->_placeIndex;
            const std::string where = "place " + std::to_string(index) + " of rail " + rail->Owner().Path();
            // The rail is part of the key because indexes repeat between rails: place 2 of one
            // rail and place 2 of another are different places.
            auto [it, first] = railHolder.emplace(std::make_pair(rail, index), o.Path());
            if (!first) report.violations.push_back(where + " is held by two cars: " + it->second + " and " + o.Path());
            const RailPlaces* place = rail->Place(index);
            if (place && place->isEmpty)
                report.violations.push_back(where + " holds car " + o.Path() + " but is marked free");
        }
        // Tested apart from the rail claim, not as its alternative, so a car that claims both has
        // both checked.
        if (road && road->holdsParkingPlace) {
            const std::string where = "parking place " + std::to_string(road->carID);
            auto [it, first] = parkingHolder.emplace(road->carID, o.Path());
            if (!first) report.violations.push_back(where + " is held by two cars: " + it->second + " and " + o.Path());
            // Without a parking controller, every claimed parking place is reported as not
            // existing.
            const CarParkingPlaces* place = parking ? parking->Place(road->carID) : nullptr;
            if (!place)
                report.violations.push_back(where + " held by " + o.Path() + " does not exist");
            else if (place->isEmpty)
                report.violations.push_back(where + " holds car " + o.Path() + " but is marked free");
        }
    }
}

// Without a UIManager there is no money to compare, and neither check runs. For example, an
// opening 100 with 50 earned and 30 spent calls for a score of 120.
void CheckMoney(engine::World& world, InvariantReport& report) {
    const Managers::UIManager* game = Managers::UIManager::Instance();
    if (!game) return;
    const MoneyLedger& ledger = game->Ledger();
    if (game->score != ledger.Expected())
        report.violations.push_back("money is " + std::to_string(game->score) + " but the save held " +
                                    std::to_string(ledger.opening) + ", " + std::to_string(ledger.earned) +
                                    " was earned and " + std::to_string(ledger.spent) + " spent (" +
                                    std::to_string(ledger.Expected()) + ")");
    engine::ProgressStore& store = world.Store();
    // A store that has no "Score" key yet is not a mismatch.
    if (store.HasKey("Score") && store.GetInt("Score") != game->score)
        report.violations.push_back("the saved money is " + std::to_string(store.GetInt("Score")) +
                                    " but the money is " + std::to_string(game->score));
}

} // namespace

// The order of the checks sets the order of the violations, and InvariantWatch puts them in its
// failure text in that order.
InvariantReport CheckWorldInvariants(engine::World& world) {
    InvariantReport report;
    report.liveObjects = world.ObjectCount();
    CheckItems(world, report);
    CheckPlaces(world, report);
    CheckMoney(world, report);
    return report;
}
