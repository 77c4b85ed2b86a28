#pragma once

#include <string>
#include <vector>

#include "app/autopilot/SceneView.h"

namespace autopilot {

// The kinds of things worth doing on the factory floor.
enum class Job { FetchMaterial, FeedPress, TakeParts, DeliverParts, Paint, Serve, CollectMoney, Buy, Upgrade, Trash, Guide };

const char* JobName(Job job);

// One thing worth doing now: where to stand for it and how useful it is.
struct Errand {
    Job job = Job::Guide;
    Spot spot;
    int usefulness = 0;
    int level = -1;  // the item level it is about, where it is about one
    // How close to the spot's middle to stand; 0: anywhere well inside its zone.
    float reach = 0.0f;
};

// The table of jobs: each looks at the scene and offers the errands it sees, with their
// usefulness. The most useful errand wins; the tutorial's target comes before all of them.
// `current` is the errand under way (null: none), which a job may let finish.
std::vector<Errand> OfferedErrands(const SceneView& view, const Errand* current);

// The errand to run: the one at the tutorial guide's target if there is one, otherwise the most
// useful (`current`, when still offered, is kept unless another is clearly better). Ties go to
// the nearest, then to the first offered, so that the same view always gives the same choice.
const Errand* Choose(const SceneView& view, const std::vector<Errand>& offered, const Errand* current);

}  // namespace autopilot
