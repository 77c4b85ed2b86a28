/*
 * Makes the user-interface types known by name: RegisterUITypes enters each one in the shared type
 * registry and ties .png files to the sprite loader. Text's own description, listing the fields
 * and the method reachable by name, is defined here too.
 */
#include "engine/core/ComponentType.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace engine {

void Text::Describe(Fields<Text>& f) {
    f.Field("text", &Text::text).Field("color", &Text::color).Field("fontSize", &Text::fontSize);
    // The names carry no values, so their order alone matches them to the alignment's values: row
    // by row from the top, left to right, which puts "Center" fifth, at index 4.
    f.Field("alignment", &Text::alignment)
        .EnumNames(
            {"TopLeft", "Top", "TopRight", "Left", "Center", "Right", "BottomLeft", "Bottom", "BottomRight"});
    f.Field("font", &Text::font).Field("raycastTarget", &Text::raycastTarget);
    f.Method("SetText", &Text::SetText);
}

void RegisterUITypes() {
    auto& r = TypeRegistry::Instance();
    r.RegisterAsset<Sprite>("Sprite");
    r.Register<Canvas>("Canvas");
    r.Register<RectTransform>("RectTransform");
    r.Register<Text>("Text");
    r.Register<Image>("Image");
    r.Register<Button>("Button");
    r.Register<Slider>("Slider");
    r.Register<ScrollView>("ScrollView");
    r.Register<RectMask>("RectMask");
    r.Register<VerticalLayoutGroup>("VerticalLayoutGroup");
    r.Register<Joystick>("Joystick");
    AssetCache::RegisterFileLoader(".png",
                                   [](const std::string& path, std::string& error) -> std::shared_ptr<Asset> {
                                       // The declared return type converts the sprite to the
                                       // general asset pointer; `error` is passed through for the
                                       // loader to fill.
                                       return LoadPngSprite(path, error);
                                   });
}

} // namespace engine
