#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

#include <vector>

namespace engine {
class SceneObject;
}

// Answers the global SpawnMoneyEvent: ten money (or coin) icons fly across the interface to the
// score text, each adding its share of the amount (truncated; a remainder below one share is
// lost) as it arrives.
class MoneyTransformer : public engine::Component {
public:
    static constexpr int kIcons = 10;

    engine::Ref<engine::SceneObject> money2D;
    engine::Ref<engine::SceneObject> coin2D;
    engine::vec3 scaleOfCoinOrMoney{1.0f};
    bool isCoin = false;
    engine::Ref<engine::SceneObject> objectToSpawn;

    static void Describe(engine::Fields<MoneyTransformer>& f);

    // `position` is a world point; the icons start around its place on the screen.
    void SpawnMoney(engine::vec3 position, float moneyCount);
    engine::Routine SendMoneys(std::vector<engine::Ref<engine::SceneObject>> moneys, float moneyCount);

    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;
};
