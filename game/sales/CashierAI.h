#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

class CashDeskController;

// The hired cashier behind the desk. Its buy zone switches it on at the hire, and again on every
// later load of a game in which it was hired; each time, the desk learns that it has a cashier.
class CashierAI : public engine::Component {
public:
    engine::Ref<CashDeskController> cashDesk;

    static void Describe(engine::Fields<CashierAI>& f) { f.Field("cashDesk", &CashierAI::cashDesk); }

    void OnActivate() override;
};
