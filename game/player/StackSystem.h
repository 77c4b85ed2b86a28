#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "game/player/StackSO.h"

#include <memory>
#include <vector>

namespace engine {
class SceneObject;
}

// The grid of a floor pile (a truck's drop point, a machine's input or output). The drop
// position always stands on the cell of the next item: four cells per layer, visited
// (line, column) = (0,0), (1,0), (0,1), (1,1), then one layer up. Items are only ever taken
// from the top, so the drop position can be put back on the cell of the pile's new count.
class StackSystem : public engine::Component {
public:
    engine::Ref<engine::SceneObject> materialDropPos;
    std::shared_ptr<StackSO> stackData;
    engine::vec3 startPosOfDropPos{0.0f};
    int line = 0;
    int column = 0;

    static void Describe(engine::Fields<StackSystem>& f);

    // `stackMaterial` is the pile's list after its top item was taken out.
    void SetTheStackPositonBack(const std::vector<engine::Ref<engine::SceneObject>>& stackMaterial);
    // Moves the drop position on to the next cell, after an item was sent to the current one.
    void DropPointHandle();
    // Puts the drop position on cell `index` (0..3) of layer stackCount / 4.
    void CalculateLineAndColmn(int index, int stackCount);

    // The local offset from the start position of the k-th item of a pile (k from 0), or zero
    // without spacing data.
    engine::vec3 CellOffset(int k) const;

    void OnFirstFrame() override;
};
