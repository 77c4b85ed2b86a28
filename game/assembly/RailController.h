#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "game/assembly/RailPlaces.h"

#include <vector>

namespace engine {
class SceneObject;
class ParticleSystem;
class SwayChain;
} // namespace engine

// A car rail: six places in a row (spawn, engine, bodywork, glass, tires, paint). It makes a car
// from its template at place 0 whenever that place is free and leaves the moving to the cars'
// rail movers. It owns the paint machine, the spray effects and the soft-bone chain that the
// cars passing through push aside.
class RailController : public engine::Component {
public:
    static constexpr int kSpawnPlace = 0;
    static constexpr int kEnginePlace = 1;
    static constexpr int kPaintPlace = 5;
    static constexpr float kSpawnCheckPeriod = 2.0f;
    static constexpr float kCreationDelay = 1.0f;

    engine::Ref<engine::SceneObject> carObject;
    std::vector<RailPlaces> railPlaces;
    engine::Ref<engine::SceneObject> paintMachine;
    std::vector<engine::Ref<engine::ParticleSystem>> particles;

    static void Describe(engine::Fields<RailController>& f);

    engine::SwayChain* SwayChain() const;
    // Place `index`, or null past the end of the scene's list.
    RailPlaces* Place(int index);

    void CheckOrderOfCars();
    engine::Routine CarCreator();

    void OnCreate() override;
    void OnFirstFrame() override;

private:
    engine::Ref<engine::SwayChain> _swayChain;
};
