/*
 * Registers an item's two level codes as fields, each with its enum's names attached.
 */
#include "game/player/ItemController.h"

void ItemController::Describe(engine::Fields<ItemController>& f) {
    f.Field("f_itemLevel", &ItemController::f_itemLevel)
        .EnumNames(FirstSectionItemsNames())
        .Field("s_itemLevel", &ItemController::s_itemLevel)
        .EnumNames(SecondSectionItemsNames());
}
