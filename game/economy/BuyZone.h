#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <string>
#include <vector>

namespace engine {
class SceneObject;
class Collider;
} // namespace engine

// The purchase engine shared by every buy zone. The player stands in the zone's trigger; after
// 1 s money flows into the zone one tick per frame and the price counts down; at zero the zone
// writes its save name, unlocks what it guards (each kind its own way) and removes itself.
// Leaving stops the payment; the remaining price is saved under saveName + "mfb" so a purchase
// can be finished over several visits and runs.
//
// The zone's object has a box trigger and at least two children with canvases: child 0 and
// child 1 hold the price label and the sliders.
class BuyZone : public engine::Component {
public:
    // Where the zone is in its life; shown by the world dump.
    enum class Phase { locked, waiting, paying, interrupted, bought };

    // The remaining price: starts as the full price, counts down while paying.
    int MoneyForBuy = 25;
    engine::Ref<engine::Text> moneyTxt;
    // Maximum: the full price; value: the amount paid.
    engine::Ref<engine::Slider> slider;
    // 0..100, filled over the 1 s wait.
    engine::Ref<engine::Slider> waitBeforeBuySlider;
    engine::RoutineHandle BuySeats;
    engine::RoutineHandle StartBuy;
    // Money paid per tick; the tick rule rewrites it from the remaining price.
    int moneyDecreaseAmount = 1;
    // The full price, taken on the first frame before any restore.
    int value = 0;
    std::string saveName;
    // The player that last entered with money.
    engine::Ref<engine::SceneObject> player;
    Phase phase = Phase::locked;

    int _MoneyForBuy() const { return MoneyForBuy; }

    // Phase names for the world dump, in the enum's order.
    static std::vector<std::string> PhaseNames();

    // The tick for a remaining price r: 1 up to 50, 6 from 150 below 250, 10 from 250 to 999;
    // between 51 and 149 and from 1000 on the current amount stays.
    static int TickAmount(int remaining, int current);

    // Shows the content as bought when the save name exists (runs on activate and again on the
    // first frame).
    void CheckIfAlreadyBuy();
    engine::Routine CheckIfUserStillOn();
    engine::Routine BuySeat();
    virtual engine::Routine PlaceActivateWithScale() = 0;
    // Drains the wait slider over 0.2 s.
    engine::Routine ResetSlider();

    void OnActivate() override;
    void OnFirstFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

protected:
    // The kind's own first-frame step, before the labels are set; false ends the first frame.
    virtual bool PrepareFirstFrame() { return true; }
    // What an already bought zone does.
    virtual void ShowBought() { StartRoutine(PlaceActivateWithScale()); }
    // The kind's own completion step, after the canvases are off.
    virtual void CompletionExtras() {}

    // Switches off the canvases of children 0 and 1; false when one is missing.
    bool HideCanvases();
    void Pulse(int milliseconds);
    void Warn(const std::string& what) const;

private:
    void Complete();
    void ShowPrice();
};
