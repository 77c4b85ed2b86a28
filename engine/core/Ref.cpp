#include "engine/core/Ref.h"

namespace engine {

Object::Object() : anchor_(new Anchor{this, 1}) {}

Object::~Object() {
    anchor_->target = nullptr;
    if (--anchor_->refs == 0) delete anchor_;
}

void Object::KillHandles() {
    // A fresh anchor keeps the object usable internally while every existing handle reads null.
    anchor_->target = nullptr;
    if (--anchor_->refs == 0) delete anchor_;
    anchor_ = new Anchor{this, 1};
}

}  // namespace engine
