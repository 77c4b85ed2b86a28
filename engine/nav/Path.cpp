/*
 * Lists a route asset's two fields, points and closed, by name.
 */
#include "engine/nav/Path.h"

namespace engine {

void Path::Describe(Fields<Path>& f) {
    f.Field("points", &Path::points).Field("closed", &Path::closed);
}

} // namespace engine
