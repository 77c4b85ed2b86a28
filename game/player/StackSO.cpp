/*
 * Exposes the three pile spacings as named data fields.
 */
#include "game/player/StackSO.h"

void StackSO::Describe(engine::Fields<StackSO>& f) {
    f.Field("x", &StackSO::x).Field("y", &StackSO::y).Field("z", &StackSO::z);
}
