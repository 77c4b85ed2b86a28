#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

#include <memory>
#include <vector>

namespace engine {
class SceneObject;
class Collider;
} // namespace engine

class StackSO;

// A pile of money bills at a drop point. The cash desk asks for bills; they pop up one every
// 0.05 s on a grid of 4 lines by 3 columns that grows in layers. When the player walks in, every
// bill lying there flies to the player, newest first, one a frame, each adding 1 (before the
// multiplier) as it leaves. Bills are not saved: money counts once it is collected.
class MoneyManager : public engine::Component {
public:
    engine::Ref<engine::SceneObject> spawnPosition;
    engine::Ref<engine::SceneObject> moneyPrefab;
    // The bills lying in the pile, in the order they were placed.
    std::vector<engine::Ref<engine::SceneObject>> moneyList;
    std::shared_ptr<StackSO> stackData;
    engine::vec3 origPoisitonOfSpawnPoint{0.0f};
    int line = 0;
    int column = 0;

    static void Describe(engine::Fields<MoneyManager>& f);

    // Places `moneyCount` bills; calls made while earlier bills are still being placed run side
    // by side on the same grid.
    void MoneyCreaterRacing(int moneyCount);
    engine::Routine MoneyEarned(engine::Ref<engine::SceneObject> spawnPoint, int moneyAmount);
    // Moves the drop point to the next cell: along the lines, then to the next column, then one
    // layer up above the first cell.
    void DropPointHandle();
    // Sends every bill placed so far to the player; later bills wait for the next entry.
    engine::Routine MoneyCollecting(engine::Ref<engine::SceneObject> player);

    void OnCreate() override;
    void OnTriggerEnter(engine::Collider& other) override;
};
