#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "game/core/CarProgress.h"
#include "game/core/FirstSectionItems.h"

#include <string>
#include <vector>

namespace engine {
class SceneObject;
class Text;
class Collider;
} // namespace engine

class PlayerStackController;
class RailController;

// A car's build progress: four stages, one per rail place (engine, bodywork, glass, tires). While
// the player stands in the car's box trigger the car takes the carried parts of its place's
// level one at a time, top of the stack first, flies a piece into place for each, counts it and
// pays a little money. A complete stage pops the car and advances its stage; the car's rail mover
// then takes it to the next place.
class CarController : public engine::Component {
public:
    static constexpr float kFirstMoveTime = 0.5f;
    static constexpr float kStartFillLine = 0.45f;
    static constexpr float kFillLineStep = 0.065f;
    static constexpr float kEnginePause = 0.04f;
    static constexpr float kPiecePause = 0.02f;
    static constexpr float kPopTime = 0.35f;
    static constexpr float kEngineFinishedRest = 0.5f;
    static constexpr float kJumpPower = 0.5f;
    static constexpr float kEnginePieceDestroyDelay = 0.05f;

    engine::Ref<RailController> railController;
    CarProgress _currentCarProgress = CarProgress::progress_1;
    FirstSectionItems levelMachine = FirstSectionItems::f_level0;
    float progressionTime = 0.0f;
    float progressionTimeForBodyWokr = 0.1f;
    bool isPaintable = false;
    int _singleEngineCount = 0;
    int _maxEngineCount = 3;
    engine::Ref<engine::SceneObject> engineLocation;
    engine::Ref<engine::SceneObject> _material;
    int _singleBodyworkCount = -1;
    int _maxBodyworkCount = 0;
    std::vector<engine::Ref<engine::SceneObject>> bodyWorkObjects;
    std::vector<engine::Ref<engine::SceneObject>> bodyWorkObjectsTransparent;
    int _singleGlassCount = -1;
    int _maxGlassCount = 0;
    std::vector<engine::Ref<engine::SceneObject>> glassObjects;
    int _singleTireCount = -1;
    int _maxTireCount = 0;
    std::vector<engine::Ref<engine::SceneObject>> tireObjects;
    engine::Ref<engine::Text> remainingText;
    bool isInTrigger = false;
    engine::Ref<engine::SceneObject> particlePrefab;

    static void Describe(engine::Fields<CarController>& f);

    void ObjectCreatedAndGoesFirstSection();
    void ProgressStartHandler();
    void SetRemainingText();
    void CheckProgress(PlayerStackController* stackController);
    void CarPopUp();
    void LastPopUp();

    engine::Routine CheckEngine(engine::Ref<PlayerStackController> stack);
    engine::Routine CheckBodywork(engine::Ref<PlayerStackController> stack);
    engine::Routine CheckGlass(engine::Ref<PlayerStackController> stack);
    engine::Routine CheckTire(engine::Ref<PlayerStackController> stack);
    engine::Routine EnginePartFinished();
    engine::Routine CheckBodyWorkFinished();
    engine::Routine CheckGlassFinished();
    engine::Routine CheckTireFinished();

    // The arrival at the bodywork, glass or tire place: the station for parts of `level` opens.
    void OpenPartStation(FirstSectionItems level);
    // The box-shaped trigger on the car object through which the player delivers.
    engine::Collider* BoxTrigger() const;
    void SetBoxTrigger(bool enabled);
    // Shows or hides the count text and its panel (the text's parent) together.
    void ShowCount(bool shown);

    void OnFirstFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    // The three stages whose pieces are the car's own objects, placed one by one.
    enum class PieceStage { Bodywork, Glass, Tire };
    struct PieceStageView {
        int& count;
        int max;
        std::vector<engine::Ref<engine::SceneObject>>& pieces;
        CarProgress next;
        float flightTime;
        bool punch;
    };
    PieceStageView View(PieceStage stage);
    engine::Routine CheckPieces(engine::Ref<PlayerStackController> stack, PieceStage stage);
    engine::Routine PieceStageFinished(PieceStage stage);

    // Whether the carried item is a finished part of the level this place takes.
    bool Matches(const engine::SceneObject& item) const;
    // The hand-over of a carried part to the car: it leaves the stack, every tween that the stack
    // (or an earlier owner) started on it ends and it stays where it was, so nothing moves it once
    // the car has it. False when the part is no longer carried.
    bool TakePart(PlayerStackController& stack, engine::SceneObject& item);
    void EngineLanding(engine::Ref<engine::SceneObject> piece);
    void PieceLanding(engine::Ref<engine::SceneObject> piece);
    void SetCountText(int shown, int max);
    void PayForPart();
    void SetFillLine(float value);
    float FillLine() const;

    // The car's own size, taken at its first frame before any punch: the stage pop grows from it
    // and returns to it. The pop starts while the last part's landing punch is still running, so
    // the size of that moment would leave the car a little smaller after every stage.
    engine::vec3 restScale_{1.0f};
};
