/*
 * Turns a money event at a world position into icons that fly to the score text. While active, the
 * component listens to SpawnMoneyEvent; SpawnMoney creates all the icons at once under the score
 * text and passes them to SendMoneys, which launches them one after another. The score grows in
 * each tween's completion callback and not when the event arrives, so it climbs as the icons land.
 */
#include "game/economy/MoneyTransformer.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Text.h"
#include "game/core/Events.h"
#include "game/core/Haptics.h"
#include "game/core/UIManager.h"
#include "game/core/UISecondManager.h"

using engine::Ref;
using engine::SceneObject;
using engine::vec3;

namespace {

constexpr float kScatter = 0.2f;
constexpr float kFlight = 0.4f;
constexpr float kBetweenIcons = 0.05f;
constexpr int kArrivalPulseMs = 5;

} // namespace

void MoneyTransformer::Describe(engine::Fields<MoneyTransformer>& f) {
    f.Field("money2D", &MoneyTransformer::money2D)
        .Field("coin2D", &MoneyTransformer::coin2D)
        .Field("scaleOfCoinOrMoney", &MoneyTransformer::scaleOfCoinOrMoney)
        .Field("isCoin", &MoneyTransformer::isCoin)
        .State("objectToSpawn", &MoneyTransformer::objectToSpawn);
}

void MoneyTransformer::OnCreate() {
    // Chosen once; changing isCoin after this does not change the icon.
    objectToSpawn = isCoin ? coin2D : money2D;
}

void MoneyTransformer::OnActivate() {
    // Paired with the Remove in OnDeactivate, which names the same object and method; without that
    // the event would go on calling a component that is inactive.
    Events::SpawnMoneyEvent.Add(Callback<vec3, float>(this, &MoneyTransformer::SpawnMoney));
}

void MoneyTransformer::OnDeactivate() {
    Events::SpawnMoneyEvent.Remove(Callback<vec3, float>(this, &MoneyTransformer::SpawnMoney));
}

void MoneyTransformer::SpawnMoney(vec3 position, float moneyCount) {
    const Managers::UIManager* state = Managers::UIManager::Instance();
    engine::Text* score = state ? state->scoreText.Get() : nullptr;
    engine::Camera* camera = engine::Camera::Main(GetWorld());
    const SceneObject* icon = objectToSpawn.Get();
    // Checked before any icon is made; if one is missing the event is dropped and adds nothing to
    // the score.
    if (!score || !camera || !icon) return;

    engine::World& world = GetWorld();
    SceneObject& target = score->Owner();
    std::vector<Ref<SceneObject>> moneys;
    for (int i = 0; i < kIcons; ++i) {
        // The scatter is in world units, added before the projection, so on screen it depends on
        // the camera.
        const float rx = world.random.Range(-kScatter, kScatter);
        const float ry = world.random.Range(-kScatter, kScatter);
        const vec3 screen = camera->WorldToScreenPoint(vec3(position.x + rx, position.y + ry, position.z),
                                                       world.input.screenSize);
        // The projected depth is dropped, and the icon takes the score text's rotation and becomes
        // its child.
        SceneObject& copy =
            world.Instantiate(*icon, vec3(screen.x, screen.y, 0.0f), target.Rotation(), &target);
        copy.SetLocalScale(scaleOfCoinOrMoney);
        moneys.emplace_back(&copy);
    }
    StartRoutine(SendMoneys(std::move(moneys), moneyCount));
}

engine::Routine MoneyTransformer::SendMoneys(std::vector<Ref<SceneObject>> moneys, float moneyCount) {
    if (moneys.empty()) co_return;
    // An amount of 25 gives a share of 2.5; each of the ten arrivals adds 2, so the score gains
    // 20.
    const float share = moneyCount / static_cast<float>(moneys.size());
    for (const Ref<SceneObject>& icon : moneys) {
        SceneObject* o = icon.Get();
        const Managers::UIManager* state = Managers::UIManager::Instance();
        const engine::Text* score = state ? state->scoreText.Get() : nullptr;
        // Looked up again for each icon, since the icon or the score text may have gone during the
        // wait.
        if (!o || !score) co_return;
        engine::TweenManager& tweens = GetWorld().Tweens();
        engine::World* world = &GetWorld();
        // The text's position is read at launch, so an icon does not follow a text that moves.
        // Launches are 0.05 s apart and a flight takes 0.4 s, so several icons are in the air
        // together. The callback copies what it needs, because this routine may have ended by the
        // time the last icon lands.
        tweens.Position(icon, score->Owner().Position(), kFlight)
            .SetEase(engine::Ease::InOutFlash)
            .OnComplete([icon, share, world] {
                if (UISecondManager* hub = UISecondManager::instance())
                    hub->ScoreAdd(static_cast<int>(share));
                GameHaptics::Pulse(*world, kArrivalPulseMs);
                // Each event makes new icons, so an arrived one is not only hidden but freed:
                // kept, they would pile up under the score text for as long as the game runs.
                if (SceneObject* arrived = icon.Get()) {
                    arrived->SetActive(false);
                    world->Destroy(*arrived);
                }
            });
        // Half of the x scale is used on all three axes, so an uneven starting scale ends up even.
        tweens.LocalScale(icon, vec3(o->LocalScale().x * 0.5f), kFlight);
        co_await engine::Wait(kBetweenIcons);
    }
}
