/*
 * Lays money bills on a grid and later sends them to the player, both as routines spread over
 * time. MoneyCreaterRacing starts MoneyEarned, which places a bill at the drop point, lists it in
 * moneyList and has DropPointHandle move the point on. A trigger entry by the player starts
 * MoneyCollecting, which puts the point back and starts each listed bill's own MoneyMovement
 * flight. These routines can overlap and share moneyList, line, column and the point, so each
 * finishes its changes for one bill before it waits.
 */
#include "game/economy/MoneyManager.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/core/Haptics.h"
#include "game/core/Helper.h"
#include "game/core/TagManager.h"
#include "game/core/UISecondManager.h"
#include "game/economy/MoneyMovement.h"
#include "game/player/ItemHandOver.h"
#include "game/player/StackSO.h"
#include "engine/audio/AudioSource.h"
#include "game/core/Sounds.h"

#include <algorithm>

using engine::Ref;
using engine::SceneObject;
using engine::vec3;

namespace {

constexpr float kPopInDuration = 0.1f;
constexpr float kPlacePause = 0.05f;
constexpr int kCollectPulseMs = 10;
// One layer holds 4 * 3 = 12 bills, so the 13th lies above the first.
constexpr int kLines = 4;
constexpr int kColumns = 3;

} // namespace

void MoneyManager::Describe(engine::Fields<MoneyManager>& f) {
    f.Field("spawnPosition", &MoneyManager::spawnPosition)
        .Field("moneyPrefab", &MoneyManager::moneyPrefab)
        .State("moneyList", &MoneyManager::moneyList)
        .Field("stackData", &MoneyManager::stackData)
        .State("origPoisitonOfSpawnPoint", &MoneyManager::origPoisitonOfSpawnPoint)
        .State("line", &MoneyManager::line)
        .State("column", &MoneyManager::column);
    f.Method("MoneyCreaterRacing", &MoneyManager::MoneyCreaterRacing);
}

void MoneyManager::OnCreate() {
    // Taken before any bill has moved the point, and as a world position; MoneyCollecting returns
    // the point to it.
    if (SceneObject* point = spawnPosition.Get()) origPoisitonOfSpawnPoint = point->Position();
    const SceneObject* bill = moneyPrefab.Get();
    if (bill && (!bill->GetComponent<MoneyMovement>() || bill->ChildCount() == 0))
        GetWorld().log.Warning(Owner().Path() +
                               ": MoneyManager.moneyPrefab needs a MoneyMovement and a child (the visible "
                               "bill); its bills cannot fly to the player");
}

void MoneyManager::MoneyCreaterRacing(int moneyCount) {
    StartRoutine(MoneyEarned(spawnPosition, moneyCount));
}

engine::Routine MoneyManager::MoneyEarned(Ref<SceneObject> spawnPoint, int moneyAmount) {
    for (int i = 0; i < moneyAmount; ++i) {
        // Both are looked up again for each bill, since either may have gone during the pause; the
        // bills still owed are then not placed.
        SceneObject* point = spawnPoint.Get();
        const SceneObject* prefab = moneyPrefab.Get();
        if (!point || !prefab) co_return;
        SceneObject& bill =
            GetWorld().Instantiate(*prefab, point->Position(), engine::EulerToQuat(vec3(0.0f, 90.0f, 0.0f)));
        bill.SetLocalScale(vec3(0.0f));
        const engine::RoutineHandle popIn = StartRoutine(
            Helper::ScaleChanger(Ref<SceneObject>(&bill), vec3(0.0f), vec3(1.0f), kPopInDuration));
        if (auto* movement = bill.GetComponent<MoneyMovement>()) movement->placing = popIn;
        moneyList.emplace_back(&bill);
        // Moved on before the pause, so that another MoneyEarned running alongside takes the next
        // cell and not this one.
        DropPointHandle();
        bill.SetParent(&Owner(), true);
        co_await engine::Wait(kPlacePause);
    }
}

// Steps relative to the current cell, so line and column must match where the point really stands;
// whoever resets one must reset the other. Without a point or spacing nothing moves, and bills
// share one cell.
void MoneyManager::DropPointHandle() {
    SceneObject* point = spawnPosition.Get();
    const StackSO* spacing = stackData.get();
    if (!point || !spacing) return;
    vec3 p = point->LocalPosition();
    if (line < kLines - 1) {
        ++line;
        p.z += spacing->z;
    } else if (column < kColumns - 1) {
        ++column;
        // Going back three spacings on z undoes the three line steps.
        p = vec3(p.x + spacing->x, p.y, p.z - spacing->z * (kLines - 1));
        line = 0;
    } else {
        // After the 12th bill the point is two columns and three lines from the first cell; both
        // are undone while y rises by one layer.
        p = vec3(p.x - spacing->x * (kColumns - 1), p.y + spacing->y, p.z - spacing->z * (kLines - 1));
        line = 0;
        column = 0;
    }
    point->SetLocalPosition(p);
}

engine::Routine MoneyManager::MoneyCollecting(Ref<SceneObject> player) {
    // A copy, because moneyList changes between frames: collections erase from it and MoneyEarned
    // appends to it.
    const std::vector<Ref<SceneObject>> taken = moneyList;
    // The grid restarts at once, while older bills still leave one a frame, so bills placed
    // meanwhile fill it from the first cell again.
    line = 0;
    column = 0;
    if (SceneObject* point = spawnPosition.Get()) point->SetPosition(origPoisitonOfSpawnPoint);

    int collected = 0;
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        SceneObject* bill = it->Get();
        // A bill that is gone, or that an earlier collection still walking its own copy has
        // already sent, is not this collection's to send (nor to count a second time).
        auto inPile = std::find(moneyList.begin(), moneyList.end(), *it);
        if (!bill || inPile == moneyList.end()) {
            if (inPile != moneyList.end()) moneyList.erase(inPile);
            continue;
        }
        auto* movement = bill->GetComponent<MoneyMovement>();
        UISecondManager* hub = UISecondManager::instance();
        // Ends the whole collection; bills not yet sent stay in moneyList for a later entry.
        if (!movement || !hub) co_return;
        // The bill leaves the pile in this call: its pop-in ends and it no longer hangs under the
        // pile, so the flight alone moves it, whatever becomes of the pile.
        StopRoutine(movement->placing);
        ItemHandOver::Take(*bill, nullptr);
        movement->StartRoutine(movement->MoneyStartGoingUp(player));
        GameHaptics::Pulse(GetWorld(), kCollectPulseMs);
        // Erased before the wait below, so an overlapping collection no longer finds this bill and
        // skips it.
        moneyList.erase(inPile);
        hub->ScoreAdd(1);
        // A run of bills rises in pitch, so a big pile sounds like one.
        engine::AudioSource::PlayFrom(*this, Sounds::kBill, Sounds::RunPitch(collected++));
        co_await engine::NextFrame{};
    }
}

void MoneyManager::OnTriggerEnter(engine::Collider& other) {
    SceneObject& o = other.Owner();
    if (!o.CompareTag(TagManager::PLAYER_TAG)) return;
    StartRoutine(MoneyCollecting(Ref<SceneObject>(&o)));
}
