/*
 * Marks the assigned desk as staffed, falling back to the shared instance.
 */
#include "game/sales/CashierAI.h"

#include "game/sales/CashDeskController.h"

void CashierAI::OnActivate() {
    CashDeskController* desk = cashDesk.Get();
    if (!desk) desk = CashDeskController::instance();
    if (desk) desk->CashAIBuyed();
}
