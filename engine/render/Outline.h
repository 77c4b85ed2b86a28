#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"

namespace engine {

// A highlight drawn around the renderers of its object and its children while enabled.
class Outline : public Component {
public:
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float width = 2.0f; // pixels

    static void Describe(Fields<Outline>& f) {
        f.Field("color", &Outline::color).Field("width", &Outline::width);
    }
};

} // namespace engine
