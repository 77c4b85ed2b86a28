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
#include <vector>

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

// A screen of `panels` panels, each a picture with nine pictures and labels in it (ten
// rectangles a panel), without layout groups: what a shop or an upgrade screen holds.
std::vector<RectTransform*> BuildPanels(World& world, int panels) {
    std::vector<RectTransform*> leaves;
    SceneObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    for (int i = 0; i < panels; ++i) {
        SceneObject& panel = world.CreateObject("Panel" + std::to_string(i), &canvas);
        auto& prt = panel.AddComponent<RectTransform>();
        prt.sizeDelta = vec2(300, 180);
        prt.anchoredPosition = vec2(static_cast<float>(i % 3) * 320 - 320, static_cast<float>(i / 3) * -190);
        panel.AddComponent<Image>();
        for (int j = 0; j < 9; ++j) {
            SceneObject& leaf = world.CreateObject("Item" + std::to_string(j), &panel);
            auto& rt = leaf.AddComponent<RectTransform>();
            rt.sizeDelta = vec2(90, 50);
            rt.anchoredPosition = vec2(static_cast<float>(j % 3) * 95 - 95, static_cast<float>(j / 3) * -55 + 55);
            if (j % 2)
                leaf.AddComponent<Text>().text = "label";
            else
                leaf.AddComponent<Image>();
            leaves.push_back(&rt);
        }
    }
    return leaves;
}

// The layout of an idle frame of 1,000 rectangles (range 0 = 0), and of one where range(0) of
// them move: scripts setting their anchored position, as a tween or a counter does.
void BM_LayoutPanels(benchmark::State& state) {
    RegisterEngineTypes();
    World world;
    world.input.screenSize = vec2(1080, 1920);
    const std::vector<RectTransform*> leaves = BuildPanels(world, 100);
    const auto moving = static_cast<std::size_t>(state.range(0));
    world.UI().UpdateLayout();
    float offset = 0.0f;
    for (auto _ : state) {
        offset = offset > 10.0f ? 0.0f : offset + 1.0f;
        // Spread over the screen: one in every hundred rectangles moves.
        for (std::size_t i = 0; i < moving; ++i) {
            RectTransform& rt = *leaves[i * leaves.size() / moving];
            rt.anchoredPosition.x = offset;
        }
        world.UI().UpdateLayout();
        benchmark::DoNotOptimize(world.UI().Elements().data());
    }
    state.counters["per rect"] =
        benchmark::Counter(1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LayoutPanels)->ArgName("moving")->Arg(0)->Arg(10);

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
