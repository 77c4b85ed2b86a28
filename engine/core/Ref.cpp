/*
 * Ties an anchor to its object and leaves it, emptied, to remaining handles.
 */
#include "engine/core/Ref.h"

namespace engine {

Object::Object() : anchor_(new Anchor{this, 1}) {}

Object::~Object() {
    anchor_->target = nullptr;
    if (--anchor_->refs == 0) delete anchor_;
}

}  // namespace engine
