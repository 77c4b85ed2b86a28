#pragma once

#include "engine/core/Math.h"
#include "engine/data/Asset.h"
#include "engine/data/Fields.h"

#include <vector>

namespace engine {

// A route as data: world-space points joined by straight segments (`closed`: the last point
// joins the first). A file under data/: {"type": "Path", "points": [[x, y, z], ...]}.
class Path : public Asset {
public:
    std::vector<vec3> points;
    bool closed = false;

    static void Describe(Fields<Path>& f);
};

} // namespace engine
