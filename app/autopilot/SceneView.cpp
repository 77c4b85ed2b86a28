/*
 * Reads the live components of the world into a plain SceneView, so that the choice of errands
 * needs no component. See first gets the lists of components, restored from the last look's
 * handles or gathered afresh, then reads the money and the player, and after that production,
 * cars, sales, shop and guide. SeePlayer has to come before the others because it sets playing,
 * without which the rest is skipped. The lists hold raw pointers during one look only; between
 * looks just handles remain, together with the hierarchy version they belong to.
 */
#include "app/autopilot/SceneView.h"

#include "app/autopilot/Components.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/assembly/CarController.h"
#include "game/assembly/CarPaintController.h"
#include "game/assembly/CarGoParking.h"
#include "game/core/TagManager.h"
#include "game/core/UIManager.h"
#include "game/core/UISecondManager.h"
#include "game/economy/BuyAITrigger.h"
#include "game/economy/BuyExtraCarriage.h"
#include "game/economy/BuyMachines.h"
#include "game/economy/BuyPlaceTrigger.h"
#include "game/economy/BuyZone.h"
#include "game/economy/MoneyManager.h"
#include "game/extras/LinePositions.h"
#include "game/player/ItemController.h"
#include "game/player/PlayerStackController.h"
#include "game/player/UpgradeCharacterSystem.h"
#include "game/production/AddMaterialToMachine.h"
#include "game/production/GetMaterialFromMachine.h"
#include "game/production/MachineController.h"
#include "game/production/MachineUpgradeUIOpener.h"
#include "game/production/MaterialPlaceController.h"
#include "game/production/TrashCanController.h"
#include "game/sales/CashDeskController.h"
#include "game/sales/CustomerController.h"

namespace autopilot {
namespace {

using engine::SceneObject;

// The components the autopilot looks at, gathered in one walk.
struct Catalogue {
    // Raw pointers, good for the current look only: Clear drops them at its end.
    std::vector<const Managers::UIManager*> managers;
    std::vector<const PlayerStackController*> stacks;
    std::vector<const MaterialPlaceController*> places;
    std::vector<const MachineController*> machines;
    std::vector<const TrashCanController*> bins;
    std::vector<const CarController*> cars;
    std::vector<const UISecondManager*> hubs;
    std::vector<const CashDeskController*> desks;
    std::vector<const MoneyManager*> piles;
    std::vector<const BuyZone*> zones;
    std::vector<const UpgradeCharacterSystem*> desksOfUpgrades;
    std::vector<const MachineUpgradeUIOpener*> stations;
    std::vector<const LinePositions*> lines;

    // Each kind from the world's lists by exact type, in the order a walk of the floor meets
    // them: a walk over every component of the floor cost the autopilot most of its look.
    void Fill(const engine::World& world) {
        GatherExact<Managers::UIManager, Managers::UIManager>(world, managers);
        GatherExact<PlayerStackController, PlayerStackController>(world, stacks);
        GatherExact<MaterialPlaceController, MaterialPlaceController>(world, places);
        GatherExact<MachineController, MachineController>(world, machines);
        GatherExact<TrashCanController, TrashCanController>(world, bins);
        GatherExact<CarController, CarController>(world, cars);
        GatherExact<UISecondManager, UISecondManager>(world, hubs);
        GatherExact<CashDeskController, CashDeskController>(world, desks);
        GatherExact<MoneyManager, MoneyManager>(world, piles);
        // The lists go by exact type, so the four kinds are named one by one. A further kind of
        // BuyZone has to be added here or its offers go unseen.
        GatherExact<BuyZone, BuyMachines, BuyPlaceTrigger, BuyAITrigger, BuyExtraCarriage>(world, zones);
        GatherExact<UpgradeCharacterSystem, UpgradeCharacterSystem>(world, desksOfUpgrades);
        GatherExact<MachineUpgradeUIOpener, MachineUpgradeUIOpener>(world, stations);
        GatherExact<LinePositions, LinePositions>(world, lines);
    }
    // Emptied once the look is over, so that no component is held past it; the storage stays.
    void Clear() {
        Each([](auto& list) { list.clear(); });
    }
    // The one place that fixes the order of the lists; Keep and Restore both rely on it. A new
    // list needs a place here and in Fill, and the count of 13 in Restore has to grow with it.
    template <class F> void Each(F&& f) {
        f(managers), f(stacks), f(places), f(machines), f(bins), f(cars), f(hubs), f(desks), f(piles), f(zones),
            f(desksOfUpgrades), f(stations), f(lines);
    }

    // What the lists held at a look, as handles, with the world's hierarchy version then: which
    // components the lists take, and in which order, changes only with the hierarchy (activity,
    // enabling, attachment, the order of objects), so a later look at the same version finds the
    // same lists without going through every component of each kind.
    struct Kept {
        // All bits set stands for no look kept yet.
        std::uint64_t version = ~std::uint64_t{0};
        std::vector<engine::Ref<engine::Component>> components;
        std::vector<std::size_t> counts;
    };
    void Keep(Kept& kept, std::uint64_t version) {
        // The handles of all lists lie end to end and counts tells where each list stops: with
        // counts 1, 1, 4 the third list takes indices 2 to 5.
        kept.components.clear();
        kept.counts.clear();
        Each([&kept](auto& list) {
            kept.counts.push_back(list.size());
            for (const auto* c : list) kept.components.emplace_back(c);
        });
        kept.version = version;
    }
    // False when a component kept has gone (then the lists are to be filled afresh).
    bool Restore(const Kept& kept) {
        // Both positions run on across the lists, since Each visits them in the order Keep wrote
        // them. The lists must be empty beforehand, as this only appends.
        std::size_t at = 0;
        std::size_t kind = 0;
        // A Kept that was never written has no counts, so it fails here instead of being read past
        // its end.
        bool whole = kept.counts.size() == 13;
        Each([&](auto& list) {
            using T = std::remove_const_t<std::remove_pointer_t<typename std::decay_t<decltype(list)>::value_type>>;
            if (!whole) return;
            for (std::size_t i = 0, n = kept.counts[kind++]; i < n; ++i) {
                const engine::Component* c = kept.components[at++].Get();
                // The current list is still run to its end and the later ones are skipped. What is
                // left holds a null, so the caller must clear the lists before filling them.
                if (!c) whole = false;
                // The cast holds because this handle was stored from the same list, whose elements
                // are of type T.
                list.push_back(static_cast<const T*>(c));
            }
        });
        return whole;
    }
};

// SceneObject::Path, built in one string: the look names a hundred objects, and Path joins each
// ancestor's name into a new string on the way up.
std::string PathOf(const SceneObject& object) {
    // Two walks up the parents: the first adds up the length, the second writes the names from the
    // back into a string already full of slashes. For Floor/Desk that is 9 letters and 1 slash;
    // Desk goes to index 6, end steps over the slash to 5, and Floor goes to 0.
    std::size_t length = 0;
    std::size_t depth = 0;
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        length += o->name.size();
        ++depth;
    }
    std::string path(length + depth - 1, '/');
    std::size_t end = path.size();
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        end -= o->name.size();
        path.replace(end, o->name.size(), o->name);
        // At the root end is 0 and has to stay there, being unsigned.
        if (end > 0) --end;
    }
    return path;
}

// The zone of an object: its trigger box on the floor, or where it stands.
Spot SpotOf(const SceneObject& object) {
    Spot s;
    s.path = PathOf(object);
    s.position = object.Position();
    const engine::ComponentType* boxType = &engine::TypeOf<engine::BoxCollider>();
    for (const auto& c : object.Components()) {
        // The first live trigger box decides, and solid boxes are passed over. Whether the box is
        // enabled is not asked here; callers that care test it themselves.
        if (&c->Type() != boxType || c->IsBeingDestroyed()) continue;
        const auto* box = static_cast<const engine::BoxCollider*>(c.get());
        if (!box->isTrigger) continue;
        engine::vec3 lo, hi;
        box->WorldBounds(lo, hi);
        // Bounds of 1..5 in x and 0..2 in z give the middle (3, 1) and the half size (2, 1). The
        // height stays the object's own.
        s.position = engine::vec3((lo.x + hi.x) * 0.5f, object.Position().y, (lo.z + hi.z) * 0.5f);
        s.halfSize = engine::vec2((hi.x - lo.x) * 0.5f, (hi.z - lo.z) * 0.5f);
        break;
    }
    return s;
}

// A number as a label shows it; nullopt for anything else ("MAX", an empty label).
std::optional<int> Number(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text has to be the number: "120" gives 120, while "120K" stops at the K and gives
    // nullopt, as does a value too large for int.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

bool Shown(const SceneObject* o) { return o && o->ActiveInHierarchy(); }

UpgradeStation::Choice ChoiceOf(const engine::Text* price) {
    // The label's parent must carry the button. Otherwise the choice comes back without a button
    // path, which is how SeeShop knows to drop it.
    UpgradeStation::Choice c;
    if (!price) return c;
    const SceneObject* button = price->Owner().Parent();
    const engine::Button* b = button ? ExactComponent<engine::Button>(*button) : nullptr;
    if (!b) return c;
    c.button = PathOf(*button);
    // -1 marks a price that is no number; the tests for a price above 0 in Tap and in the upgrade
    // job then pass it over.
    c.price = Number(price->text).value_or(-1);
    c.clickable = b->CanBeClicked();
    return c;
}

void SeePlayer(const Catalogue& seen, SceneView& view) {
    const auto& stacks = seen.stacks;
    // An active player stack is what counts as playing; without one the view keeps little more
    // than time and money.
    if (stacks.empty()) return;
    const PlayerStackController& stack = *stacks.front();
    view.playing = true;
    view.player = stack.Owner().Position();
    view.capacity = stack.maxStackCount;
    view.stack.reserve(stack.stackedMaterials.size());
    for (const auto& ref : stack.stackedMaterials) {
        const SceneObject* item = ref.Get();
        const ItemController* kind = item ? ExactComponent<ItemController>(*item) : nullptr;
        // Items that are gone or have no ItemController are skipped, so view.stack can be shorter
        // than the game's own list.
        if (!kind) continue;
        CarriedItem c;
        c.raw = item->CompareTag(TagManager::CONVERTABLE);
        // The tag decides which of the two level fields applies: s_itemLevel for raw material,
        // f_itemLevel for finished parts.
        c.level = c.raw ? static_cast<int>(kind->s_itemLevel) : static_cast<int>(kind->f_itemLevel);
        view.stack.push_back(c);
    }
}

void SeeProduction(const Catalogue& seen, SceneView& view) {
    for (const MaterialPlaceController* place : seen.places) {
        MaterialPile pile;
        pile.spot = SpotOf(place->Owner());
        // The count takes in every handle on the pile, while the level comes from the first item
        // that still exists and has an ItemController.
        pile.count = static_cast<int>(place->singleMaterial.size());
        for (const auto& ref : place->singleMaterial)
            if (const SceneObject* item = ref.Get())
                if (const auto* kind = ExactComponent<ItemController>(*item)) {
                    pile.rawLevel = static_cast<int>(kind->s_itemLevel);
                    break;
                }
        view.materials.push_back(std::move(pile));
    }
    for (const MachineController* machine : seen.machines) {
        const AddMaterialToMachine* in = machine->_addMaterialToMachine.Get();
        const GetMaterialFromMachine* out = machine->_getMaterialFromMachine.Get();
        // The input side must be active for the press to count; the output side only has to exist.
        if (!in || !out || !in->IsActiveAndEnabled()) continue;
        Press p;
        p.path = PathOf(machine->Owner());
        p.input = SpotOf(in->Owner());
        p.output = SpotOf(out->Owner());
        p.level = static_cast<int>(in->levelMachine);
        p.inputCount = static_cast<int>(machine->convertedMaterials.size());
        p.inputMax = in->maxConvertedMaterial;
        p.outputCount = static_cast<int>(out->singleMaterial.size());
        view.presses.push_back(std::move(p));
    }
    if (!seen.bins.empty()) view.trash = SpotOf(seen.bins.front()->Owner());
}

void SeeCars(const Catalogue& seen, SceneView& view) {
    for (const CarController* car : seen.cars) {
        if (!car->railController) continue;
        const auto* trigger = ExactComponent<engine::BoxCollider>(car->Owner());
        // A car is open only while its trigger box is enabled, and both uses of a car below depend
        // on that.
        const bool open = trigger && trigger->isTrigger && trigger->IsActiveAndEnabled();
        const auto* paint = ExactComponent<CarPaintController>(car->Owner());
        Car c;
        c.spot = SpotOf(car->Owner());
        c.partLevel = static_cast<int>(car->levelMachine);
        c.takesParts = open && car->_currentCarProgress <= CarProgress::progress_4 && c.partLevel >= 1 &&
                       c.partLevel <= 4;
        c.waitsForPaint = open && car->isPaintable && car->_currentCarProgress == CarProgress::progress_5 &&
                          paint && !paint->isAlreadyDone;
        // The panel reads "fitted / needed".
        if (const engine::Text* count = car->remainingText.Get(); count && c.takesParts) {
            const std::string& t = count->text;
            const auto slash = t.find(" / ");
            // "3 / 8" is split into 3 fitted and 8 needed, so 5 are wanted. Without the separator,
            // or with anything but numbers around it, 1 is assumed, so the car still draws a part;
            // more fitted than needed gives 0.
            const auto fitted = Number(t.substr(0, slash == std::string::npos ? 0 : slash));
            const auto needed = slash == std::string::npos ? std::nullopt : Number(t.substr(slash + 3));
            c.partsWanted = fitted && needed ? std::max(*needed - *fitted, 0) : 1;
        }
        // Cars that want neither parts nor paint are left out, so the jobs and InsideAny do not
        // see them.
        if (c.takesParts || c.waitsForPaint) view.cars.push_back(std::move(c));
    }
    if (!seen.hubs.empty()) {
        // The buttons are the panel's direct children in their order, which is the order Tap goes
        // through. While the panel is hidden the list stays empty and Tap has no colour to press.
        const SceneObject* panel = seen.hubs.front()->paintOptionsUI.Get();
        if (Shown(panel))
            for (const SceneObject* child : panel->Children())
                if (const auto* b = ExactComponent<engine::Button>(*child); b && b->CanBeClicked())
                    view.paintButtons.push_back(PathOf(*child));
    }
}

void SeeSales(const Catalogue& seen, SceneView& view) {
    if (!seen.desks.empty()) {
        // Only the first desk in the walk's order is looked at.
        const CashDeskController& d = *seen.desks.front();
        Desk desk;
        desk.spot = SpotOf(d.Owner());
        desk.hasCashier = d._isAiBuyed;
        for (const auto& ref : d.customers)
            if (const SceneObject* o = ref.Get())
                if (const auto* c = ExactComponent<CustomerController>(*o); c && c->isSellReady && !c->served)
                    ++desk.waitingCustomers;
        view.desk = std::move(desk);
    }
    for (const MoneyManager* pile : seen.piles) {
        MoneyPile p;
        p.spot = SpotOf(pile->Owner());
        p.bills = static_cast<int>(pile->moneyList.size());
        view.moneyPiles.push_back(std::move(p));
    }
}

void SeeShop(const Catalogue& seen, SceneView& view) {
    for (const BuyZone* zone : seen.zones) {
        if (zone->phase == BuyZone::Phase::bought) continue;
        const auto* trigger = ExactComponent<engine::BoxCollider>(zone->Owner());
        // An offer needs both an enabled trigger box and a visible label; a zone lacking either
        // cannot be chosen as an errand.
        if (!trigger || !trigger->IsActiveAndEnabled()) continue;
        const engine::Text* label = zone->moneyTxt.Get();
        if (!label || !label->Owner().ActiveInHierarchy()) continue;
        Offer o;
        o.spot = SpotOf(zone->Owner());
        // The label goes before the field: one that reads 40 gives 40 whatever MoneyForBuy holds,
        // and the field serves only when the label is no plain number.
        o.price = Number(label->text).value_or(zone->MoneyForBuy);
        o.hiresWorker = As<BuyAITrigger>(*zone) != nullptr; // no class derives from it
        view.offers.push_back(std::move(o));
    }
    for (const UpgradeCharacterSystem* desk : seen.desksOfUpgrades) {
        UpgradeStation s;
        s.spot = SpotOf(desk->Owner());
        s.panelOpen = Shown(desk->uiOpen.Get());
        // Speed comes before capacity, and Tap takes the first choice it can pay for, so with
        // money for both speed is bought first.
        for (const engine::Text* t : {desk->moneyTxtSpeed.Get(), desk->moneyTxtCapasity.Get()})
            if (auto c = ChoiceOf(t); !c.button.empty()) s.choices.push_back(std::move(c));
        view.upgrades.push_back(std::move(s));
    }
    // These stations go into the same list as the ones above, so the upgrade job and Tap treat
    // both kinds alike.
    for (const MachineUpgradeUIOpener* station : seen.stations) {
        UpgradeStation s;
        s.spot = SpotOf(station->Owner());
        s.panelOpen = Shown(station->uiSection.Get());
        for (const engine::Text* t : {station->moneyTxtSpeed.Get(), station->moneyTxtCapasity.Get()})
            if (auto c = ChoiceOf(t); !c.button.empty()) s.choices.push_back(std::move(c));
        view.upgrades.push_back(std::move(s));
    }
}

void SeeGuide(const Catalogue& seen, SceneView& view) {
    const auto& lines = seen.lines;
    if (lines.empty()) return;
    // Without a target the guide stays unset: no guide errand is offered and no errand gets the
    // guide's extra score.
    if (const SceneObject* target = lines.front()->pos1.Get()) view.guide = SpotOf(*target);
}

}  // namespace

SceneView See(const engine::World& world) {
    SceneView view;
    view.time = world.time.time;
    // The lists' storage is kept from look to look (a look would otherwise allocate each of them).
    thread_local Catalogue seen;
    thread_local Catalogue::Kept kept;
    const std::uint64_t version = world.HierarchyVersion();
    // Restore runs only when the version matches. If it fails half-way, Clear removes what it had
    // already put into the lists.
    if (kept.version != version || !seen.Restore(kept)) {
        seen.Clear();
        seen.Fill(world);
        seen.Keep(kept, version);
    }
    // A score that is no plain number counts as 0, so nothing appears affordable. With several
    // managers the last one that has a score text decides.
    for (const Managers::UIManager* manager : seen.managers)
        if (const engine::Text* t = manager->scoreText.Get()) view.money = Number(t->text).value_or(0);
    SeePlayer(seen, view);
    if (view.playing) {
        // At most one entry per component of each kind: each list is allocated once.
        view.materials.reserve(seen.places.size());
        view.presses.reserve(seen.machines.size());
        view.cars.reserve(seen.cars.size());
        view.moneyPiles.reserve(seen.piles.size());
        view.offers.reserve(seen.zones.size());
        view.upgrades.reserve(seen.desksOfUpgrades.size() + seen.stations.size());
        SeeProduction(seen, view);
        SeeCars(seen, view);
        SeeSales(seen, view);
        SeeShop(seen, view);
        SeeGuide(seen, view);
    }
    // Besides dropping the pointers, this leaves the lists empty, as Restore needs them at the
    // next look.
    seen.Clear();
    return view;
}

}  // namespace autopilot
