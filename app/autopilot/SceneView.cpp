#include "app/autopilot/SceneView.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <unordered_map>

#include "engine/core/ComponentType.h"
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

// The active, enabled components of the loaded scenes, gathered in one walk per look, in the
// order a depth-first walk of the roots meets them. The view asks for a dozen kinds; a walk per
// kind with a dynamic_cast on every component cost the autopilot half a millisecond a frame.
// Components are bucketed by their exact type, and whether a type is a T (or derives from one)
// is worked out once per type.
class Census {
public:
    explicit Census(const engine::World& world) {
        for (SceneObject* root : world.Roots())
            if (root->ActiveInHierarchy()) Walk(*root);
    }

    // Every component that is a T, in walk order.
    template <class T>
    std::vector<T*> All() const {
        std::vector<const Entry*> found;
        std::size_t kinds = 0;
        for (const Bucket& bucket : buckets_) {
            if (!IsA<T>(*bucket.entries.front().component)) continue;
            ++kinds;
            for (const Entry& e : bucket.entries) found.push_back(&e);
        }
        if (kinds > 1)
            std::sort(found.begin(), found.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
        std::vector<T*> out;
        out.reserve(found.size());
        for (const Entry* e : found) out.push_back(static_cast<T*>(e->component));
        return out;
    }

private:
    struct Entry {
        engine::Component* component;
        std::size_t order;
    };
    struct Bucket {
        const engine::ComponentType* type;
        std::vector<Entry> entries;
    };

    void Walk(SceneObject& object) {
        for (const auto& c : object.Components())
            if (c->IsActiveAndEnabled()) BucketOf(c->Type()).entries.push_back({c.get(), order_++});
        for (SceneObject* child : object.Children())
            if (child->ActiveInHierarchy()) Walk(*child);
    }

    // A few dozen types among thousands of components: a small direct-mapped cache in front of
    // the map keeps the walk from hashing every component.
    Bucket& BucketOf(const engine::ComponentType& type) {
        const std::size_t slot = (reinterpret_cast<std::uintptr_t>(&type) >> 4) % kCacheSlots;
        if (cache_[slot].type == &type) return buckets_[cache_[slot].bucket];
        const auto [it, fresh] = index_.try_emplace(&type, buckets_.size());
        if (fresh) buckets_.push_back({&type, {}});
        cache_[slot] = {&type, it->second};
        return buckets_[it->second];
    }

    // Whether components of this one's exact type are T's: one dynamic_cast per type, ever.
    template <class T>
    static bool IsA(engine::Component& sample) {
        static std::unordered_map<const engine::ComponentType*, bool> memo;
        const auto [it, fresh] = memo.try_emplace(&sample.Type(), false);
        if (fresh) it->second = dynamic_cast<T*>(&sample) != nullptr;
        return it->second;
    }

    static constexpr std::size_t kCacheSlots = 64;
    struct CacheSlot {
        const engine::ComponentType* type = nullptr;
        std::size_t bucket = 0;
    };
    std::vector<Bucket> buckets_;
    std::unordered_map<const engine::ComponentType*, std::size_t> index_;
    CacheSlot cache_[kCacheSlots];
    std::size_t order_ = 0;
};

// The zone of an object: its trigger box on the floor, or where it stands.
Spot SpotOf(const SceneObject& object) {
    Spot s;
    s.path = object.Path();
    s.position = object.Position();
    std::vector<engine::BoxCollider*> boxes;
    object.GetComponents(boxes);
    for (const engine::BoxCollider* box : boxes) {
        if (!box->isTrigger) continue;
        engine::vec3 lo, hi;
        box->WorldBounds(lo, hi);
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
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

bool Shown(const SceneObject* o) { return o && o->ActiveInHierarchy(); }

UpgradeStation::Choice ChoiceOf(const engine::Text* price) {
    UpgradeStation::Choice c;
    if (!price) return c;
    const SceneObject* button = price->Owner().Parent();
    const engine::Button* b = button ? button->GetComponent<engine::Button>() : nullptr;
    if (!b) return c;
    c.button = button->Path();
    c.price = Number(price->text).value_or(-1);
    c.clickable = b->CanBeClicked();
    return c;
}

void SeePlayer(const Census& census, SceneView& view) {
    const auto stacks = census.All<PlayerStackController>();
    if (stacks.empty()) return;
    const PlayerStackController& stack = *stacks.front();
    view.playing = true;
    view.player = stack.Owner().Position();
    view.capacity = stack.maxStackCount;
    for (const auto& ref : stack.stackedMaterials) {
        const SceneObject* item = ref.Get();
        const ItemController* kind = item ? item->GetComponent<ItemController>() : nullptr;
        if (!kind) continue;
        CarriedItem c;
        c.raw = item->CompareTag(TagManager::CONVERTABLE);
        c.level = c.raw ? static_cast<int>(kind->s_itemLevel) : static_cast<int>(kind->f_itemLevel);
        view.stack.push_back(c);
    }
}

void SeeProduction(const Census& census, SceneView& view) {
    for (const MaterialPlaceController* place : census.All<MaterialPlaceController>()) {
        MaterialPile pile;
        pile.spot = SpotOf(place->Owner());
        pile.count = static_cast<int>(place->singleMaterial.size());
        for (const auto& ref : place->singleMaterial)
            if (const SceneObject* item = ref.Get())
                if (const auto* kind = item->GetComponent<ItemController>()) {
                    pile.rawLevel = static_cast<int>(kind->s_itemLevel);
                    break;
                }
        view.materials.push_back(pile);
    }
    for (const MachineController* machine : census.All<MachineController>()) {
        const AddMaterialToMachine* in = machine->_addMaterialToMachine.Get();
        const GetMaterialFromMachine* out = machine->_getMaterialFromMachine.Get();
        if (!in || !out || !in->IsActiveAndEnabled()) continue;
        Press p;
        p.path = machine->Owner().Path();
        p.input = SpotOf(in->Owner());
        p.output = SpotOf(out->Owner());
        p.level = static_cast<int>(in->levelMachine);
        p.inputCount = static_cast<int>(machine->convertedMaterials.size());
        p.inputMax = in->maxConvertedMaterial;
        p.outputCount = static_cast<int>(out->singleMaterial.size());
        view.presses.push_back(p);
    }
    if (const auto bins = census.All<TrashCanController>(); !bins.empty()) view.trash = SpotOf(bins.front()->Owner());
}

void SeeCars(const Census& census, SceneView& view) {
    for (const CarController* car : census.All<CarController>()) {
        if (!car->railController) continue;
        const auto* trigger = car->Owner().GetComponent<engine::BoxCollider>();
        const bool open = trigger && trigger->isTrigger && trigger->IsActiveAndEnabled();
        const auto* paint = car->Owner().GetComponent<CarPaintController>();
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
            const auto fitted = Number(t.substr(0, slash == std::string::npos ? 0 : slash));
            const auto needed = slash == std::string::npos ? std::nullopt : Number(t.substr(slash + 3));
            c.partsWanted = fitted && needed ? std::max(*needed - *fitted, 0) : 1;
        }
        if (c.takesParts || c.waitsForPaint) view.cars.push_back(c);
    }
    if (const auto hubs = census.All<UISecondManager>(); !hubs.empty()) {
        const SceneObject* panel = hubs.front()->paintOptionsUI.Get();
        if (Shown(panel))
            for (const SceneObject* child : panel->Children())
                if (const auto* b = child->GetComponent<engine::Button>(); b && b->CanBeClicked())
                    view.paintButtons.push_back(child->Path());
    }
}

void SeeSales(const Census& census, SceneView& view) {
    if (const auto desks = census.All<CashDeskController>(); !desks.empty()) {
        const CashDeskController& d = *desks.front();
        Desk desk;
        desk.spot = SpotOf(d.Owner());
        desk.hasCashier = d._isAiBuyed;
        for (const auto& ref : d.customers)
            if (const SceneObject* o = ref.Get())
                if (const auto* c = o->GetComponent<CustomerController>(); c && c->isSellReady && !c->served)
                    ++desk.waitingCustomers;
        view.desk = desk;
    }
    for (const MoneyManager* pile : census.All<MoneyManager>()) {
        MoneyPile p;
        p.spot = SpotOf(pile->Owner());
        p.bills = static_cast<int>(pile->moneyList.size());
        view.moneyPiles.push_back(p);
    }
}

void SeeShop(const Census& census, SceneView& view) {
    for (const BuyZone* zone : census.All<BuyZone>()) {
        if (zone->phase == BuyZone::Phase::bought) continue;
        const auto* trigger = zone->Owner().GetComponent<engine::BoxCollider>();
        if (!trigger || !trigger->IsActiveAndEnabled()) continue;
        const engine::Text* label = zone->moneyTxt.Get();
        if (!label || !label->Owner().ActiveInHierarchy()) continue;
        Offer o;
        o.spot = SpotOf(zone->Owner());
        o.price = Number(label->text).value_or(zone->MoneyForBuy);
        o.hiresWorker = dynamic_cast<const BuyAITrigger*>(zone) != nullptr;
        view.offers.push_back(o);
    }
    for (const UpgradeCharacterSystem* desk : census.All<UpgradeCharacterSystem>()) {
        UpgradeStation s;
        s.spot = SpotOf(desk->Owner());
        s.panelOpen = Shown(desk->uiOpen.Get());
        for (const engine::Text* t : {desk->moneyTxtSpeed.Get(), desk->moneyTxtCapasity.Get()})
            if (auto c = ChoiceOf(t); !c.button.empty()) s.choices.push_back(c);
        view.upgrades.push_back(s);
    }
    for (const MachineUpgradeUIOpener* station : census.All<MachineUpgradeUIOpener>()) {
        UpgradeStation s;
        s.spot = SpotOf(station->Owner());
        s.panelOpen = Shown(station->uiSection.Get());
        for (const engine::Text* t : {station->moneyTxtSpeed.Get(), station->moneyTxtCapasity.Get()})
            if (auto c = ChoiceOf(t); !c.button.empty()) s.choices.push_back(c);
        view.upgrades.push_back(s);
    }
}

void SeeGuide(const Census& census, SceneView& view) {
    const auto lines = census.All<LinePositions>();
    if (lines.empty()) return;
    if (const SceneObject* target = lines.front()->pos1.Get()) view.guide = SpotOf(*target);
}

}  // namespace

SceneView See(const engine::World& world) {
    SceneView view;
    view.time = world.time.time;
    const Census census(world);
    for (const Managers::UIManager* manager : census.All<Managers::UIManager>())
        if (const engine::Text* t = manager->scoreText.Get()) view.money = Number(t->text).value_or(0);
    SeePlayer(census, view);
    if (!view.playing) return view;
    SeeProduction(census, view);
    SeeCars(census, view);
    SeeSales(census, view);
    SeeShop(census, view);
    SeeGuide(census, view);
    return view;
}

}  // namespace autopilot
