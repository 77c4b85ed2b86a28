/*
 * Keeps a pile's drop position on the grid cell where the next item goes. DropPointHandle steps it
 * forward from where it stands, while SetTheStackPositonBack computes it afresh from the pile's
 * count. Both share line and column, so the two must agree on the order of cells.
 */
#include "game/player/StackSystem.h"

#include "engine/core/SceneObject.h"

namespace {

// Cell r (0..3) of a layer as (line, column): the two lines first, then the second column.
int LineOfCell(int r) {
    return r % 2;
}
int ColumnOfCell(int r) {
    return r / 2;
}

} // namespace

void StackSystem::Describe(engine::Fields<StackSystem>& f) {
    f.Field("materialDropPos", &StackSystem::materialDropPos).Field("stackData", &StackSystem::stackData);
}

void StackSystem::OnFirstFrame() {
    // Recounted positions are measured from this one, so it must be taken before the drop position
    // first moves.
    if (engine::SceneObject* drop = materialDropPos.Get()) startPosOfDropPos = drop->LocalPosition();
}

engine::vec3 StackSystem::CellOffset(int k) const {
    const StackSO* data = stackData.get();
    if (!data || k < 0) return engine::vec3(0.0f);
    const int layer = k / 4;
    const int r = k % 4;
    return {data->X() * static_cast<float>(ColumnOfCell(r)), data->Y() * static_cast<float>(layer),
            data->Z() * static_cast<float>(LineOfCell(r))};
}

void StackSystem::CalculateLineAndColmn(int index, int stackCount) {
    if (index < 0 || stackCount < 0) return;
    const int r = index % 4;
    // Line and column are set even when the drop position or the spacing is missing.
    line = LineOfCell(r);
    column = ColumnOfCell(r);
    engine::SceneObject* drop = materialDropPos.Get();
    const StackSO* data = stackData.get();
    if (!drop || !data) return;
    const int layer = stackCount / 4;
    drop->SetLocalPosition(startPosOfDropPos + engine::vec3(data->X() * static_cast<float>(column),
                                                            data->Y() * static_cast<float>(layer),
                                                            data->Z() * static_cast<float>(line)));
}

void StackSystem::SetTheStackPositonBack(const std::vector<engine::Ref<engine::SceneObject>>& stackMaterial) {
    const int n = static_cast<int>(stackMaterial.size());
    // The count after removal is also the index of the freed cell: with 5 items left, cell 1 of
    // layer 1.
    CalculateLineAndColmn(n % 4, n);
}

void StackSystem::DropPointHandle() {
    engine::SceneObject* drop = materialDropPos.Get();
    const StackSO* data = stackData.get();
    if (!drop || !data) return;
    engine::vec3 p = drop->LocalPosition();
    if (line <= 0) {
        line += 1;
        p.z += data->Z();
    } else if (column <= 0) {
        column += 1;
        p.x += data->X();
        // Going from (1,0) to (0,1) takes back the line's z step before the new column starts.
        p.z -= data->Z() * static_cast<float>(line);
        line = 0;
    } else {
        p.x -= data->X() * static_cast<float>(column);
        // After the fourth cell x and z return to the start and only y grows, by one layer.
        p.y += data->Y();
        p.z -= data->Z() * static_cast<float>(line);
        line = 0;
        column = 0;
    }
    drop->SetLocalPosition(p);
}
