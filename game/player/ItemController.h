#pragma once

#include "engine/core/Component.h"
#include "engine/data/Fields.h"
#include "game/core/FirstSectionItems.h"
#include "game/core/SecondSectionItems.h"
#include "game/player/IItem.h"

// A carried item. Its kind is told by its tag ("convertable" raw material, "nonconvertable"
// finished part); the levels say which machine or car station takes it.
class ItemController : public engine::Component, public IItem {
public:
    FirstSectionItems f_itemLevel = FirstSectionItems::f_level0;
    SecondSectionItems s_itemLevel = SecondSectionItems::s_level0;

    static void Describe(engine::Fields<ItemController>& f);

    FirstSectionItems FirstItems() const override { return f_itemLevel; }
    SecondSectionItems SecondItems() const override { return s_itemLevel; }
};
