#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "engine/nav/Path.h"
#include "engine/nav/Polyline.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class SceneObject;

enum class PathEnd : std::uint8_t {
    Stop, // stays at the last point and stops playing
    Loop, // carries on from the first point (a closed path from its closing segment's end)
};

// Moves its object along a route at `speed` units per second in step 8 of the frame, facing
// along the route. While playing it owns its object's position (and rotation when facing):
// with speed 0 it holds the object at the point `distanceTravelled` along the route, the start
// at first.
//
// The route is the `path` asset when set, else `points`, else the positions of `waypoints`
// (read when the route is taken up). It is taken up again when the asset, or the number of
// points or waypoints, changes; after editing points in place, call RefreshPath().
class PathFollower : public Component {
public:
    std::shared_ptr<Path> path;
    std::vector<vec3> points;
    std::vector<Ref<SceneObject>> waypoints;
    bool closed = false; // for points and waypoints; a path asset says it itself
    float speed = 5.0f;
    PathEnd endOfPath = PathEnd::Stop;
    bool playing = true;
    bool faceAlongPath = true;
    // Distance covered since the start, laps included; setting it moves the object there.
    float distanceTravelled = 0.0f;

    // Runs after the step in which the end is reached: once when stopping there, at every lap
    // when looping (as many times as laps ended in that step, at most 1000). The end
    // counts as reached within the time margin that tweens and waits use, so a route of 20 units
    // at 3 per second completes in the same frame as a 20/3-second tween started with it. A
    // route without length completes in its first step and stops, whatever endOfPath says:
    // there is no lap to run. (Set in code; copies of the object do not carry it.)
    std::function<void()> onComplete;

    static void Describe(Fields<PathFollower>& f);

    void Play() { playing = true; }
    void Stop() { playing = false; }
    // Back to the start, playing.
    void Restart();
    void SetPath(std::shared_ptr<Path> route);
    void SetPoints(std::vector<vec3> route, bool closedRoute = false);
    void RefreshPath() { dirty_ = true; }

    // The route as last taken up (empty before the first step unless asked for here).
    const Polyline& Route();
    float Length() { return Route().Length(); }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void OnDestroy() override;

private:
    friend class NavigationSystem;

    // Step 8; answers how many times the end was reached in this step (laps when looping).
    int Advance(float dt);
    void TakeUpRoute();

    // The distance summed in double precision, so that the end is met on the frame its time says;
    // distanceTravelled shows it in float. A write to distanceTravelled from outside is noticed
    // as a difference from what the last step left there.
    double travelled_ = 0.0;
    float shownTravelled_ = 0.0f;

    Polyline route_;
    std::shared_ptr<Path> routeAsset_;
    std::size_t routePoints_ = 0;
    std::size_t routeWaypoints_ = 0;
    bool dirty_ = true;
    int systemIndex_ = -1;
};

} // namespace engine
