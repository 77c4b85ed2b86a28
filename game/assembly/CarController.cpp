/*
 * Builds one car from delivered parts. Entering the box trigger sends the player's stack through
 * CheckProgress to CheckEngine or CheckPieces, coroutines that take matching parts one by one and
 * start a tween for each, whose end calls EngineLanding or PieceLanding. When the count is full, a
 * finishing routine pops the car, raises the rail event and advances _currentCarProgress. That
 * field picks the routine and levelMachine the accepted parts, so both must be right whenever
 * ProgressStartHandler or OpenPartStation opens the trigger.
 */
#include "game/assembly/CarController.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Text.h"
#include "game/assembly/CarRailController.h"
#include "game/assembly/RailController.h"
#include "game/core/Events.h"
#include "game/core/Sounds.h"
#include "game/core/TagManager.h"
#include "game/core/UISecondManager.h"
#include "game/player/ItemController.h"
#include "game/player/PlayerStackController.h"

#include <vector>

using engine::Ref;
using engine::SceneObject;
using engine::vec3;

namespace {

constexpr float kPiecePunch = 0.2f;
constexpr float kCarPunch = 0.03f;
constexpr float kCarPunchTime = 0.1f;
constexpr float kLastPopGrowth = 0.3f;
constexpr float kLastPopHalf = 0.1f;

void RaiseIfSet(const std::shared_ptr<UISecondManager::VoidEvent>& e) {
    if (e) e->Raise();
}

} // namespace

void CarController::Describe(engine::Fields<CarController>& f) {
    f.Field("progressionTime", &CarController::progressionTime)
        .Field("progressionTimeForBodyWokr", &CarController::progressionTimeForBodyWokr)
        .Field("_maxEngineCount", &CarController::_maxEngineCount)
        .Field("engineLocation", &CarController::engineLocation)
        .Field("_material", &CarController::_material)
        .Field("bodyWorkObjects", &CarController::bodyWorkObjects)
        .Field("bodyWorkObjectsTransparent", &CarController::bodyWorkObjectsTransparent)
        .Field("glassObjects", &CarController::glassObjects)
        .Field("tireObjects", &CarController::tireObjects)
        .Field("remainingText", &CarController::remainingText)
        .Field("particlePrefab", &CarController::particlePrefab);
    // EnumNames belongs to the entry just before it, so each pair must stay together.
    f.State("railController", &CarController::railController)
        .State("_currentCarProgress", &CarController::_currentCarProgress)
        .EnumNames(CarProgressNames())
        .State("levelMachine", &CarController::levelMachine)
        .EnumNames(FirstSectionItemsNames())
        .State("isPaintable", &CarController::isPaintable)
        .State("_singleEngineCount", &CarController::_singleEngineCount)
        .State("_singleBodyworkCount", &CarController::_singleBodyworkCount)
        .State("_maxBodyworkCount", &CarController::_maxBodyworkCount)
        .State("_singleGlassCount", &CarController::_singleGlassCount)
        .State("_maxGlassCount", &CarController::_maxGlassCount)
        .State("_singleTireCount", &CarController::_singleTireCount)
        .State("_maxTireCount", &CarController::_maxTireCount)
        .State("isInTrigger", &CarController::isInTrigger);
    f.Method("ObjectCreatedAndGoesFirstSection", &CarController::ObjectCreatedAndGoesFirstSection)
        .Method("ProgressStartHandler", &CarController::ProgressStartHandler)
        .Method("SetRemainingText", &CarController::SetRemainingText)
        .Method("CarPopUp", &CarController::CarPopUp)
        .Method("LastPopUp", &CarController::LastPopUp);
}

// ---------------------------------------------------------------------------------------------
// Set-up, first move, arrivals

void CarController::OnFirstFrame() {
    restScale_ = Owner().LocalScale();
    ShowCount(false);
    // The lists decide how many pieces a stage needs. The maxima must be ready before the first
    // move, since SetRemainingText prints them and CheckPieces compares with them.
    _maxGlassCount = static_cast<int>(glassObjects.size());
    _maxTireCount = static_cast<int>(tireObjects.size());
    _maxBodyworkCount = static_cast<int>(bodyWorkObjects.size());
    SetFillLine(kStartFillLine);
    ObjectCreatedAndGoesFirstSection();
}

void CarController::ObjectCreatedAndGoesFirstSection() {
    // The rail mover owns the places; whichever of the two moves first reserves the engine place.
    if (auto* mover = Owner().GetComponent<CarRailController>()) mover->MoveOntoFirstPlace();
}

// Opens the engine station and turns on the body outline, which EnginePartFinished turns off
// again. The counter is not reset, so the text is right for a car whose _singleEngineCount is
// still 0.
void CarController::ProgressStartHandler() {
    _currentCarProgress = CarProgress::progress_1;
    levelMachine = FirstSectionItems::f_level1;
    SetBoxTrigger(true);
    if (SceneObject* body = _material.Get())
        if (auto* outline = body->GetComponent<engine::Outline>()) outline->SetEnabled(true);
    SetCountText(0, _maxEngineCount);
    ShowCount(true);
    for (int i = 0; i < 2; ++i)
        if (SceneObject* child = Owner().GetChild(i)) child->SetActive(true);
}

// The finished stage must have advanced _currentCarProgress before this runs, because
// SetRemainingText picks the maximum by it. Called too early at the glass place, it would still
// print the bodywork total.
void CarController::OpenPartStation(FirstSectionItems level) {
    SetBoxTrigger(true);
    SetRemainingText();
    ShowCount(true);
    levelMachine = level;
}

// Prints zero delivered whatever the counters hold, so it suits the opening of a station;
// deliveries update the text through SetCountText.
void CarController::SetRemainingText() {
    switch (_currentCarProgress) {
    case CarProgress::progress_1: SetCountText(0, _maxEngineCount); break;
    case CarProgress::progress_2: SetCountText(0, _maxBodyworkCount); break;
    case CarProgress::progress_3: SetCountText(0, _maxGlassCount); break;
    case CarProgress::progress_4: SetCountText(0, _maxTireCount); break;
    default: break;
    }
}

void CarController::SetCountText(int shown, int max) {
    if (engine::Text* text = remainingText.Get())
        text->SetText(std::to_string(shown) + " / " + std::to_string(max));
}

void CarController::ShowCount(bool shown) {
    engine::Text* text = remainingText.Get();
    if (!text) return;
    text->Owner().SetActive(shown);
    if (SceneObject* panel = text->Owner().Parent()) panel->SetActive(shown);
}

// Picks the first box marked as a trigger, passing over solid ones. It does not test whether the
// box is enabled, since SetBoxTrigger must find a closed one to reopen it.
engine::Collider* CarController::BoxTrigger() const {
    std::vector<engine::BoxCollider*> boxes;
    Owner().GetComponents(boxes);
    for (engine::BoxCollider* box : boxes)
        if (box->isTrigger) return box;
    return nullptr;
}

void CarController::SetBoxTrigger(bool enabled) {
    if (engine::Collider* box = BoxTrigger()) box->SetEnabled(enabled);
}

void CarController::SetFillLine(float value) {
    SceneObject* body = _material.Get();
    auto* renderer = body ? body->GetComponent<engine::Renderer>() : nullptr;
    if (!renderer) return;
    if (auto material = renderer->GetMaterialForWrite(0)) material->SetFloat("_FillLine", value);
}

// EngineLanding adds a step to this value, so the read must see what SetFillLine last wrote. Three
// landings take the line from 0.45 through 0.515 and 0.58 to 0.645.
float CarController::FillLine() const {
    SceneObject* body = _material.Get();
    auto* renderer = body ? body->GetComponent<engine::Renderer>() : nullptr;
    auto material = renderer ? renderer->SharedMaterial(0) : nullptr;
    return material ? material->GetFloat("_FillLine") : 0.0f;
}

void CarController::CarPopUp() {
    GetWorld().Tweens().PunchScale(Ref<SceneObject>(&Owner()), vec3(kCarPunch), kCarPunchTime, 10, 1.0f);
}

void CarController::LastPopUp() {
    engine::AudioSource::PlayFrom(*this, Sounds::kCarPop);
    engine::TweenManager& tweens = GetWorld().Tweens();
    const Ref<SceneObject> car(&Owner());
    const vec3 scale = restScale_;
    tweens.Sequence(Ref<engine::Object>(this))
        .Append(
            tweens.LocalScale(car, scale + vec3(kLastPopGrowth), kLastPopHalf).SetEase(engine::Ease::Linear))
        .Append(tweens.LocalScale(car, scale, kLastPopHalf).SetEase(engine::Ease::Linear));
}

// ---------------------------------------------------------------------------------------------
// Trigger and stage dispatch

void CarController::OnTriggerEnter(engine::Collider& other) {
    SceneObject& o = other.Owner();
    if (!o.CompareTag(TagManager::PLAYER_TAG)) return;
    isInTrigger = true;
    CheckProgress(o.GetComponent<PlayerStackController>());
}

void CarController::OnTriggerExit(engine::Collider& other) {
    // A running coroutine is not stopped here. It tests the flag before its next part, so a part
    // already in flight still lands and counts.
    if (other.Owner().CompareTag(TagManager::PLAYER_TAG)) isInTrigger = false;
}

// Each enter starts a new run, and an earlier one may still be waiting. They cannot deliver the
// same part twice, because TakePart refuses one that has left the stack.
void CarController::CheckProgress(PlayerStackController* stackController) {
    if (!stackController) return;
    const Ref<PlayerStackController> stack(stackController);
    switch (_currentCarProgress) {
    case CarProgress::progress_1: StartRoutine(CheckEngine(stack)); break;
    case CarProgress::progress_2: StartRoutine(CheckBodywork(stack)); break;
    case CarProgress::progress_3: StartRoutine(CheckGlass(stack)); break;
    case CarProgress::progress_4: StartRoutine(CheckTire(stack)); break;
    default: break;
    }
}

bool CarController::Matches(const SceneObject& item) const {
    const auto* data = item.GetComponent<ItemController>();
    // The part's level must equal levelMachine, which is f_level1 at the engine place. An item
    // tagged CONVERTABLE is refused even at the right level.
    return data && data->FirstItems() == levelMachine && !item.CompareTag(TagManager::CONVERTABLE);
}

bool CarController::TakePart(PlayerStackController& stack, SceneObject& item) {
    // The stack's take hands the part over through ItemHandOver::Take.
    return stack.TakeItem(item, nullptr);
}

void CarController::PayForPart() {
    // Every stage pays the engine stage's share: a third of the engine count, rounded down.
    if (UISecondManager* hub = UISecondManager::instance()) hub->SpawnMoney(_maxEngineCount / 3);
}

// ---------------------------------------------------------------------------------------------
// Engine stage

engine::Routine CarController::CheckEngine(Ref<PlayerStackController> stack) {
    PlayerStackController* carrier = stack.Get();
    if (!carrier) co_return;
    // This run works on the stack as it is now, top first; parts picked up later wait for the
    // next enter.
    const std::vector<Ref<SceneObject>> run(carrier->stackedMaterials.rbegin(),
                                            carrier->stackedMaterials.rend());
    if (run.empty()) co_return;
    for (const Ref<SceneObject>& entry : run) {
        SceneObject* item = entry.Get();
        // A null entry or a player outside the trigger ends the whole run, while a part of another
        // kind is skipped and stays on the stack.
        if (!isInTrigger || !item) co_return;
        if (!Matches(*item)) continue;
        if (_singleEngineCount == _maxEngineCount) {
            StartRoutine(EnginePartFinished());
            co_return;
        }
        // Fetched afresh, as a wait may lie between two parts. All four pointers are tested before
        // TakePart, because stopping after it would cost the player a part that was never counted.
        carrier = stack.Get();
        UISecondManager* hub = UISecondManager::instance();
        SceneObject* anchor = carrier ? carrier->stackPos.Get() : nullptr;
        SceneObject* bay = engineLocation.Get();
        if (!carrier || !hub || !anchor || !bay) co_return;
        // A part that left the stack since the run began (into a machine, the bin) is not ours.
        if (!TakePart(*carrier, *item)) continue;
        RaiseIfSet(hub->justPutOneMaterial);
        ++_singleEngineCount;
        SetCountText(_singleEngineCount, _maxEngineCount);
        PayForPart();
        const vec3 start = anchor->Position() + vec3(0.0f, 0.0f, 1.0f);
        // The carried item ends here; what flies is a new piece under the engine bay, so a jump to
        // local zero ends at the bay's origin. Without a prefab the part still counts and pays,
        // but no landing raises the fill line.
        GetWorld().Destroy(*item);
        if (const SceneObject* prefab = hub->engineSinglePref.Get()) {
            SceneObject& piece = GetWorld().Instantiate(*prefab, start, engine::kIdentityRotation, bay);
            const Ref<SceneObject> ref(&piece);
            engine::TweenManager& tweens = GetWorld().Tweens();
            tweens.LocalRotation(ref, vec3(0.0f), progressionTime);
            tweens.PunchScale(ref, vec3(kPiecePunch), progressionTime, 10, 1.0f);
            // The car may be gone before the piece lands, so the callback holds a Ref and checks
            // it instead of keeping a raw this.
            const Ref<CarController> self(this);
            tweens.LocalJump(ref, vec3(0.0f), kJumpPower, 1, progressionTime).OnComplete([self, ref] {
                if (CarController* car = self.Get()) car->EngineLanding(ref);
            });
        }
        // The pause outlasts the flight by 0.04, giving the landing time to run first. With a
        // maximum of 3, the third take lifts the count from 2 to 3 and the test below closes the
        // stage.
        co_await engine::Wait(progressionTime + kEnginePause);
        if (_singleEngineCount == _maxEngineCount) {
            StartRoutine(EnginePartFinished());
            co_return;
        }
    }
}

// The pop and the sound come even if the piece has gone, but the fill line rises only for a piece
// that is still there.
void CarController::EngineLanding(Ref<SceneObject> piece) {
    Events::MaterialStackedEvent.Invoke();
    CarPopUp();
    engine::AudioSource::PlayFrom(*this, Sounds::kFit);
    SceneObject* p = piece.Get();
    if (!p) return;
    UISecondManager* hub = UISecondManager::instance();
    const SceneObject* puff = particlePrefab.Get();
    if (puff && hub && hub->boxParent)
        GetWorld().Instantiate(*puff, p->Position(), engine::kIdentityRotation, hub->boxParent.Get());
    SetFillLine(FillLine() + kFillLineStep);
    GetWorld().Destroy(*p, kEnginePieceDestroyDelay);
}

// The car stays in progress_1 during the pop. The stage then advances and the trigger closes in
// the same step, so bodywork cannot start until OpenPartStation opens the trigger again.
engine::Routine CarController::EnginePartFinished() {
    LastPopUp();
    co_await engine::Wait(kPopTime);
    if (UISecondManager* hub = UISecondManager::instance()) RaiseIfSet(hub->railEngine);
    ShowCount(false);
    if (SceneObject* body = _material.Get())
        if (auto* outline = body->GetComponent<engine::Outline>()) outline->SetEnabled(false);
    if (SceneObject* bay = engineLocation.Get())
        if (auto* anim = bay->GetComponent<engine::Animator>())
            anim->SetTrigger(TagManager::WALKING_BOOL_ANIM);
    _currentCarProgress = CarProgress::progress_2;
    SetBoxTrigger(false);
    co_await engine::Wait(kEngineFinishedRest);
}

// ---------------------------------------------------------------------------------------------
// Bodywork, glass and tires: the car's own pieces, placed one by one

CarController::PieceStageView CarController::View(PieceStage stage) {
    // The counter is handed out by reference, so writing view.count in CheckPieces changes the
    // car's own field. Tires lead to progress_5, for which CheckProgress has no case, so a
    // finished car takes nothing more.
    switch (stage) {
    case PieceStage::Bodywork:
        return {_singleBodyworkCount,    _maxBodyworkCount,          bodyWorkObjects,
                CarProgress::progress_3, progressionTimeForBodyWokr, false};
    case PieceStage::Glass:
        return {_singleGlassCount,
                _maxGlassCount,
                glassObjects,
                CarProgress::progress_4,
                progressionTimeForBodyWokr,
                true};
    case PieceStage::Tire:
    default:
        return {_singleTireCount, _maxTireCount, tireObjects, CarProgress::progress_5, progressionTime, true};
    }
}

engine::Routine CarController::CheckBodywork(Ref<PlayerStackController> stack) {
    return CheckPieces(std::move(stack), PieceStage::Bodywork);
}
engine::Routine CarController::CheckGlass(Ref<PlayerStackController> stack) {
    return CheckPieces(std::move(stack), PieceStage::Glass);
}
engine::Routine CarController::CheckTire(Ref<PlayerStackController> stack) {
    return CheckPieces(std::move(stack), PieceStage::Tire);
}
engine::Routine CarController::CheckBodyWorkFinished() {
    return PieceStageFinished(PieceStage::Bodywork);
}
engine::Routine CarController::CheckGlassFinished() {
    return PieceStageFinished(PieceStage::Glass);
}
engine::Routine CarController::CheckTireFinished() {
    return PieceStageFinished(PieceStage::Tire);
}

// Unlike the engine stage, this creates no flying copy: the delivered item is destroyed, and the
// car's own piece is moved to the stack and jumps back to its place.
engine::Routine CarController::CheckPieces(Ref<PlayerStackController> stack, PieceStage stage) {
    PlayerStackController* carrier = stack.Get();
    if (!carrier) co_return;
    const std::vector<Ref<SceneObject>> run(carrier->stackedMaterials.rbegin(),
                                            carrier->stackedMaterials.rend());
    if (run.empty()) co_return;
    // The body's own animation would fight the panels flying onto it.
    if (stage == PieceStage::Bodywork)
        if (SceneObject* body = _material.Get())
            if (auto* anim = body->GetComponentInParent<engine::Animator>()) anim->SetEnabled(false);
    for (const Ref<SceneObject>& entry : run) {
        SceneObject* item = entry.Get();
        if (!isInTrigger || !item) co_return;
        if (!Matches(*item)) continue;
        // The counter is the index of the last piece placed and starts at -1, so count + 1 is the
        // number placed. With four tires, 3 means complete, as 3 + 1 equals 4. An empty list gives
        // -1 + 1 = 0, equal to its maximum, so that stage counts as complete from the start.
        PieceStageView view = View(stage);
        if (view.count + 1 == view.max) {
            // Complete already (the pop is still running, or there were no pieces at all): the
            // stage closes at once, without a second pop or event.
            SetBoxTrigger(false);
            _currentCarProgress = view.next;
            if (engine::Text* text = remainingText.Get()) text->Owner().SetActive(false);
            co_return;
        }
        carrier = stack.Get();
        UISecondManager* hub = UISecondManager::instance();
        SceneObject* anchor = carrier ? carrier->stackPos.Get() : nullptr;
        const int next = view.count + 1;
        SceneObject* piece = next >= 0 && next < static_cast<int>(view.pieces.size())
                                 ? view.pieces[static_cast<std::size_t>(next)].Get()
                                 : nullptr;
        // A missing piece ends the run before TakePart, so the player keeps the part. A missing
        // hub does not end it, unlike in CheckEngine: only the event and the money are skipped.
        if (!carrier || !anchor || !piece) co_return;
        if (!TakePart(*carrier, *item)) continue;
        view.count = next;
        if (hub) RaiseIfSet(hub->justPutOneMaterial);
        SetCountText(view.count + 1, view.max);
        if (stage == PieceStage::Bodywork && view.count < static_cast<int>(bodyWorkObjectsTransparent.size()))
            if (SceneObject* preview = bodyWorkObjectsTransparent[static_cast<std::size_t>(view.count)].Get())
                preview->SetActive(false);
        PayForPart();
        const vec3 start = anchor->Position();
        GetWorld().Destroy(*item);

        // Must be read before the piece is moved. After SetPosition it would give the stack's
        // position, and the piece would never return to its place on the car.
        const vec3 home = piece->LocalPosition();
        piece->SetPosition(start);
        if (auto* renderer = piece->GetComponentInChildren<engine::MeshRenderer>(true))
            renderer->SetEnabled(true);
        const Ref<SceneObject> ref(piece);
        engine::TweenManager& tweens = GetWorld().Tweens();
        const float flight = view.flightTime;
        tweens.LocalRotation(ref, vec3(0.0f), flight);
        if (view.punch) tweens.PunchScale(ref, vec3(kPiecePunch), flight, 10, 1.0f);
        const Ref<CarController> self(this);
        tweens.LocalJump(ref, home, kJumpPower, 1, flight).OnComplete([self, ref] {
            if (CarController* car = self.Get()) car->PieceLanding(ref);
        });
        // A panel with the default flight time takes 0.1 + 0.02 = 0.12. Completion is tested after
        // this wait, so the last piece has had its flight before the finishing pop starts.
        co_await engine::Wait(flight + kPiecePause);
        PieceStageView after = View(stage);
        if (after.count + 1 == after.max) {
            StartRoutine(PieceStageFinished(stage));
            co_return;
        }
    }
}

void CarController::PieceLanding(Ref<SceneObject> piece) {
    Events::MaterialStackedEvent.Invoke();
    CarPopUp();
    engine::AudioSource::PlayFrom(*this, Sounds::kFit);
    SceneObject* p = piece.Get();
    const SceneObject* puff = particlePrefab.Get();
    if (!p || !puff) return;
    // This piece stays on the car, unlike an engine piece, so the puff can be its child, centred
    // on it, and move along with it.
    SceneObject& fx = GetWorld().Instantiate(*puff, p);
    fx.SetLocalPosition(vec3(0.0f));
}

// Waits out the pop, raises the stage's own rail event, then closes the trigger and advances:
// progress_3 after bodywork, progress_4 after glass, progress_5 after tires.
engine::Routine CarController::PieceStageFinished(PieceStage stage) {
    LastPopUp();
    co_await engine::Wait(kPopTime);
    if (UISecondManager* hub = UISecondManager::instance()) {
        switch (stage) {
        case PieceStage::Bodywork: RaiseIfSet(hub->railMetal); break;
        case PieceStage::Glass: RaiseIfSet(hub->railGlass); break;
        case PieceStage::Tire: RaiseIfSet(hub->railTyre); break;
        }
    }
    SetBoxTrigger(false);
    _currentCarProgress = View(stage).next;
    ShowCount(false);
}
