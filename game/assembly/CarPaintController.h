#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "engine/ui/Button.h"

#include <array>
#include <memory>
#include <vector>

namespace engine {
class SceneObject;
class Material;
class ParticleSystem;
class Sprite;
} // namespace engine

class CarController;
class CarGoParking;
class CarRailController;

// The paint station of a built car. At the paint place the player's arrival opens the shared
// colour panel with this model's three buttons; a click paints the car piece by piece while the
// rail's paint machine sprays, and the painted car rolls forward, ready for parking.
class CarPaintController : public engine::Component {
public:
    static constexpr float kPieceTime = 0.1f;
    static constexpr float kRestAfterPaint = 0.5f;
    static constexpr float kRollDistance = 1.5f;
    static constexpr float kRollTime = 0.4f;

    engine::Ref<engine::SceneObject> carLastPiece;
    engine::Ref<CarGoParking> carGoParking;
    std::shared_ptr<engine::Material> _firstColor;
    std::shared_ptr<engine::Material> _secondColor;
    std::shared_ptr<engine::Material> _thirdColor;
    std::shared_ptr<engine::Material> _firstColorParticle;
    std::shared_ptr<engine::Material> _secondColorParticle;
    std::shared_ptr<engine::Material> _thirdColorParticle;
    std::vector<std::shared_ptr<engine::Sprite>> ui_Images;
    engine::Ref<CarController> carController;
    bool isAlreadyDone = false;
    engine::Ref<engine::SceneObject> player;
    engine::Ref<engine::ParticleSystem> BubbleJigglyParticleEffect;
    engine::Ref<CarRailController> _carRailController;

    static void Describe(engine::Fields<CarPaintController>& f);

    void ChangeButtonUI(int index);
    void ColorCarWithColor(std::shared_ptr<engine::Material> material,
                           std::shared_ptr<engine::Material> paintingClrParticle);
    engine::Routine PaintCar(std::shared_ptr<engine::Material> paintingColorMaterial,
                             std::shared_ptr<engine::Material> paintingClrParticle);
    void OpenParticles(const std::shared_ptr<engine::Material>& colorMaterial);
    void ParticleColorChanger(const std::shared_ptr<engine::Material>& colorMaterial);

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    // The shared buttons outlive the car: its listeners go with it, so no click reaches a car
    // that is gone.
    void OnDestroy() override;

private:
    struct Listening {
        engine::Ref<engine::Button> button;
        engine::Button::ListenerToken token = 0;
    };
    std::array<Listening, 3> _listening{};
};
