/*
 * Checks that the shipped templates load and that the tutorial ones work once put together.
 * DataWorld registers the component types and points the asset cache at the project's data;
 * Template() loads one file and reports its errors. The second test wires instances by hand, runs
 * past the sequencer's starting delay and reads the two points of the guide line.
 */
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/render/LineRenderer.h"
#include "game/GameTypes.h"
#include "game/extras/LinePositions.h"
#include "game/extras/Packs/Tutorial/Scripts/TutorialController.h"
#include "game/extras/Packs/Tutorial/Scripts/TutorialVoidEvent.h"
#include "game/extras/TutorialController.h"
#include "tests/game/extras/ExtrasTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using engine::SceneObject;
using namespace extras_test;

namespace {

struct DataWorld : GameWorld {
    DataWorld() {
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        world.Assets().SetDataRoot(std::string(FACTORY_SOURCE_DIR) + "/data");
    }
    // Failure is reported but not fatal, so the loop over the files goes on to the next one. A
    // caller that uses the result has to assert it first.
    SceneObject* Template(const std::string& file) {
        std::vector<engine::LoadError> errors;
        SceneObject* t = world.Assets().LoadTemplate(file, errors);
        EXPECT_NE(t, nullptr) << file << ": " << engine::JoinErrors(errors);
        return t;
    }
};

} // namespace

TEST(ExtrasTemplates, EveryTemplateLoads) {
    DataWorld w;
    for (const char* file :
         {"templates/ui/leaderboard_row.json", "templates/ui/leaderboard_you_row.json",
          "templates/ui/debug_level_button.json", "templates/effects/sale_burst.json",
          "templates/floor/door.json", "templates/floor/guide_line.json", "templates/floor/tutorial.json",
          "templates/floor/tutorial_step.json", "templates/floor/tutorial_zone.json"})
        w.Template(file);
}

// The floor's tutorial as the templates make it: the sequencer with a step placed under its
// first child, the guide line drawn from the step's destination to the player.
TEST(ExtrasTemplates, TheTutorialTemplatesLeadFromADestinationToThePlayer) {
    DataWorld w;
    SceneObject* tutorialTemplate = w.Template("templates/floor/tutorial.json");
    SceneObject* stepTemplate = w.Template("templates/floor/tutorial_step.json");
    SceneObject* lineTemplate = w.Template("templates/floor/guide_line.json");
    ASSERT_TRUE(tutorialTemplate && stepTemplate && lineTemplate);

    SceneObject& player = w.world.CreateObject("Player");
    player.SetPosition(engine::vec3(4.0f, 0.0f, 2.0f));
    SceneObject& place = w.world.CreateObject("MaterialPlace");
    place.SetPosition(engine::vec3(-6.0f, 0.0f, 8.0f));
    SceneObject& line = w.world.Instantiate(*lineTemplate);
    // Only the player's end is wired here; the other end is set by the step when it starts.
    line.GetComponent<LinePositions>()->pos2 = &player;

    SceneObject& holder = w.world.CreateObject("Holder");
    // Instances made under an inactive parent stay asleep, so the step and its destination are in
    // place before the sequencer wakes.
    holder.SetActive(false);
    SceneObject& tutorial = w.world.Instantiate(*tutorialTemplate, &holder);
    SceneObject& step = w.world.Instantiate(*stepTemplate, tutorial.GetChild(0));
    step.GetComponent<Packs::Tutorial::Scripts::TutorialVoidEvent>()->destinationObj = &place;
    holder.SetActive(true);
    // The first frame plus 0.35 s is 22 frames at 60 a second, which leaves three to spare.
    w.Frames(25);

    EXPECT_TRUE(line.ActiveSelf()) << "the step shows the line";
    auto* renderer = line.GetComponent<engine::LineRenderer>();
    ASSERT_EQ(renderer->PositionCount(), 2);
    // Both points keep the x and z of their objects and are raised from 0 to 0.1.
    EXPECT_EQ(renderer->GetPosition(0), engine::vec3(-6.0f, 0.1f, 8.0f));
    EXPECT_EQ(renderer->GetPosition(1), engine::vec3(4.0f, 0.1f, 2.0f));
    EXPECT_EQ(tutorial.GetComponent<Packs::Tutorial::Scripts::TutorialController>()->currentStep, 0);
}
