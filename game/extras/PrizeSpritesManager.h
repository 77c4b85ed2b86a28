#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Signal.h"
#include "engine/data/Fields.h"
#include "engine/routine/Routine.h"
#include "game/extras/PrizeSprites.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Slider;
class Text;
class Image;
class RectTransform;
class Sprite;
} // namespace engine

// The prize panel: each completed level reveals the current prize picture by another quarter,
// from the bottom up over its silhouette; a full picture can be claimed, and the next prize
// starts at 0 % on the next level. Progress is saved.
class PrizeSpritesManager : public engine::Component {
public:
    static constexpr const char* kOrderKey = "PrizeSpriteOrder";
    static constexpr const char* kPercentageKey = "PrizeSpritePercentage";
    static constexpr float kStep = 25.0f;

    engine::Ref<engine::Slider> _slider;
    bool destroyAfterLoad = false;
    int prizeSpritesOrder = 0;
    std::vector<PrizeSprites> prizeSprites;
    float percentage = 0.0f;
    engine::Ref<engine::Text> percentageText;
    engine::Ref<engine::SceneObject> prizeSpriteArea;
    engine::Ref<engine::Image> light;
    engine::Ref<engine::Image> sliderBackground;
    engine::Ref<engine::Image> fillImage;
    engine::Ref<engine::RectTransform> fillArea;
    engine::Ref<engine::SceneObject> nextButton;
    std::shared_ptr<engine::Sprite> getImage;
    std::shared_ptr<engine::Sprite> nextImage;

    static void Describe(engine::Fields<PrizeSpritesManager>& f);

    // A percentage as the player reads it: the nearest whole number (a half goes to the even
    // neighbour) and a percent sign.
    static std::string PercentText(float value);

    void ShowSprites();
    void ReplaceSprites();
    void HideSprites();
    engine::Routine IncreaseAmount();
    void IncreaseOrder();
    void OnSceneLoaded(int sceneIndex);
    engine::Routine DestroyAfterSeconds(float seconds);

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnActivate() override;
    void OnDeactivate() override;

private:
    bool HasCurrentPrize() const;
    void ShowPercentage(float value);

    engine::Signal<int>::Token sceneLoadedToken_ = 0;
};
