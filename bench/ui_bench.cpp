// The user interface's share of every frame: the layout of all active canvases and the pointer's
// hit test. A screen of the game holds a few dozen rectangles; a filled leaderboard a few hundred.
#include "engine/core/World.h"
#include "engine/data/EngineTypes.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/VerticalLayoutGroup.h"

#include <benchmark/benchmark.h>
#include <string>

using namespace engine;

namespace {

// A scrolling list of `rows` rows, each a button with a picture and two labels (four rectangles).
void BuildList(World& world, int rows) {
    SceneObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    SceneObject& view = world.CreateObject("List", &canvas);
    view.AddComponent<RectTransform>().sizeDelta = vec2(900, 1400);
    view.AddComponent<RectMask>();
    auto& scroll = view.AddComponent<ScrollView>();
    SceneObject& content = world.CreateObject("Content", &view);
    auto& crt = content.AddComponent<RectTransform>();
    crt.anchorMin = vec2(0, 1);
    crt.anchorMax = vec2(1, 1);
    crt.pivot = vec2(0.5f, 1);
    content.AddComponent<VerticalLayoutGroup>().fitHeight = true;
    scroll.content = Ref<RectTransform>(&crt);
    for (int i = 0; i < rows; ++i) {
        SceneObject& row = world.CreateObject("Row" + std::to_string(i), &content);
        row.AddComponent<RectTransform>().sizeDelta = vec2(0, 120);
        row.AddComponent<Image>();
        row.AddComponent<Button>();
        for (const char* part : {"Rank", "Name", "Flag"}) {
            SceneObject& p = world.CreateObject(part, &row);
            p.AddComponent<RectTransform>().sizeDelta = vec2(200, 100);
            if (std::string(part) == "Flag")
                p.AddComponent<Image>();
            else
                p.AddComponent<Text>().text = part;
        }
    }
}

void BM_LayoutFrame(benchmark::State& state) {
    RegisterEngineTypes();
    World world;
    world.input.screenSize = vec2(1080, 1920);
    BuildList(world, static_cast<int>(state.range(0)));
    world.input.pointer.position = vec2(540, 900);
    world.input.pointer.down = true;
    for (auto _ : state) {
        // The UI's whole share of an idle frame: the input (which lays out only for a press or a
        // release) and the layout at the frame's end.
        world.UI().ProcessInput();
        world.UI().UpdateLayout();
        benchmark::DoNotOptimize(world.UI().Elements().data());
    }
    state.counters["rects"] = static_cast<double>(state.range(0) * 4 + 2);
    state.counters["per rect"] =
        benchmark::Counter(static_cast<double>(state.range(0) * 4 + 2),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LayoutFrame)->Arg(10)->Arg(100)->Arg(500);

void BM_HitTest(benchmark::State& state) {
    RegisterEngineTypes();
    World world;
    world.input.screenSize = vec2(1080, 1920);
    BuildList(world, static_cast<int>(state.range(0)));
    world.UI().UpdateLayout();
    for (auto _ : state)
        benchmark::DoNotOptimize(world.UI().HitTest(vec2(540, 900)));
}
BENCHMARK(BM_HitTest)->Arg(100)->Arg(500);

} // namespace

BENCHMARK_MAIN();
