#pragma once

#include "game/core/FirstSectionItems.h"
#include "game/core/SecondSectionItems.h"

// What a station asks of a carried item: its two level codes. Car stations compare the first,
// machine inputs the second.
class IItem {
public:
    virtual ~IItem() = default;
    virtual FirstSectionItems FirstItems() const = 0;
    virtual SecondSectionItems SecondItems() const = 0;
};
