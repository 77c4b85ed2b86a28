#pragma once

#include "engine/core/Component.h"
#include "engine/data/CallList.h"
#include "engine/data/Fields.h"

#include <string>

// A one-shot tutorial zone: the first time the player walks in it runs `a` (optionally only once
// the zone named `biOnceki` has fired) and remembers under its object's name that it fired; on
// later runs it runs `ifAlreadyBought` on its first frame instead.
class TutorialController : public engine::Component {
public:
    std::string biOnceki;
    bool isBionceki = false;
    engine::CallList a;
    engine::CallList ifAlreadyBought;

    static void Describe(engine::Fields<TutorialController>& f);

    void OnFirstFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;
};
