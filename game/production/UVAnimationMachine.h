#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

#include <cstdint>

namespace engine {
class SkinnedMesh;
}

// A machine's conveyor belt: scrolls one material's texture along u while the machine works.
class UVAnimationMachine : public engine::Component {
public:
    engine::Ref<engine::SkinnedMesh> belt;
    float scrollSpeed = 1.0f;
    int index_material = 0;
    float offSet = 0.0f;

    static void Describe(engine::Fields<UVAnimationMachine>& f);

    // 1 while an item is processed, 0 otherwise: the scroll's multiplier.
    std::int16_t Stopper() const { return _stopper; }
    void Stopper(std::int16_t value) { _stopper = value; }

    void OnFrame() override;

private:
    std::int16_t _stopper = 0;
};
