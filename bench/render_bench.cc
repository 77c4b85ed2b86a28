// Frames per second of the desktop front-end at 720 x 1280 with the shipped scenes loaded, then
// with 10,000 extra boxes on the floor. Each frame is a whole frame of the game: one fixed
// simulation step, the scene, the UI and the swap. The shipped scene is measured with its shadows
// (its target is the look as designed); the box case as a player gets it (shadows dropped while
// frames are slow), then once more with shadows forced on, to follow what the shadow pass costs. Without a display it runs itself again under
// xvfb-run (Mesa's llvmpipe with two threads, as on a small 2-core machine). `--scene` measures the
// shipped scene only (shadowed and unshadowed). Beside the wall clock's frames per second each
// line gives the process's processor time per frame, all threads.
#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/data/SceneFiles.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/GameTypes.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/sdl/Window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 1280;
constexpr int kBoxes = 10000;
constexpr const char* kRerunMark = "FACTORY_RENDER_BENCH_UNDER_XVFB";

int RerunUnderXvfb(int argc, char** argv) {
    if (std::getenv(kRerunMark)) {
        std::fprintf(stderr, "render_bench: no display even under xvfb-run\n");
        return 1;
    }
    setenv(kRerunMark, "1", 1);
    setenv("LP_NUM_THREADS", "2", 0);
    const std::string screen = "-screen 0 " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    std::vector<char*> args;
    std::string xvfb = "xvfb-run";
    std::string auto_ = "-a";
    std::string serverArgs = "-s";
    args.push_back(xvfb.data());
    args.push_back(auto_.data());
    args.push_back(serverArgs.data());
    args.push_back(const_cast<char*>(screen.c_str()));
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::fprintf(stderr, "render_bench: no display and no xvfb-run (Debian packages xvfb and xauth)\n");
    return 1;
}

// Processor time of the whole process, every thread (the rasteriser's included), in seconds.
double ProcessSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Phase {
    double fps = 0.0;
    double frameMs = 0.0;
    // Processor time per frame over all of the process's threads: the work a frame takes, which
    // the machine's other load changes far less than the wall clock (the X server's share of
    // presenting the frame is not in it).
    double cpuMs = 0.0;
    int drawCalls = 0;
    std::size_t instances = 0;
    bool shadows = false; // on at the end of the phase
};

Phase Measure(platform::DesktopApp& app, int warmup, int frames) {
    for (int i = 0; i < warmup; ++i)
        app.RunFrame();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessSeconds();
    for (int i = 0; i < frames; ++i)
        app.RunFrame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = ProcessSeconds() - cpuStart;
    Phase p;
    p.fps = frames / seconds;
    p.frameMs = seconds * 1000.0 / frames;
    p.cpuMs = cpu * 1000.0 / frames;
    p.drawCalls = app.Front().Stats().drawCalls;
    p.instances = app.Front().Stats().meshInstances;
    p.shadows = app.Front().ShadowsOn();
    return p;
}

// Boxes in a square around the point the camera looks at on the floor, so most are in view.
void AddBoxes(engine::World& world) {
    engine::vec3 centre(0.0f);
    if (engine::Camera* cam = engine::Camera::Main(world)) {
        const engine::vec3 eye = cam->Owner().Position();
        const engine::vec3 forward = cam->Owner().Forward();
        if (forward.y < -0.05f) centre = eye + forward * (-eye.y / forward.y);
    }
    std::vector<std::shared_ptr<engine::Material>> materials;
    for (const engine::Color c : {engine::Color(0.9f, 0.35f, 0.25f, 1), engine::Color(0.25f, 0.6f, 0.9f, 1),
                                  engine::Color(0.95f, 0.8f, 0.3f, 1), engine::Color(0.4f, 0.8f, 0.45f, 1)}) {
        auto m = std::make_shared<engine::Material>();
        m->color = c;
        materials.push_back(m);
    }
    engine::SceneObject& root = world.CreateObject("BenchBoxes");
    const int side = 100;
    const float spacing = 0.32f;
    for (int i = 0; i < kBoxes; ++i) {
        engine::SceneObject& box = world.CreateObject("Box", &root);
        const float x = (static_cast<float>(i % side) - side * 0.5f) * spacing;
        const float z = (static_cast<float>(i / side) - side * 0.5f) * spacing;
        box.SetLocalPosition(centre + engine::vec3(x, 0.12f, z));
        box.SetLocalScale(engine::vec3(0.24f));
        box.SetLocalEulerAngles(engine::vec3(0.0f, static_cast<float>((i * 37) % 90), 0.0f));
        auto& r = box.AddComponent<engine::MeshRenderer>();
        r.materials.push_back(materials[static_cast<std::size_t>(i) % materials.size()]);
    }
}

void Report(const char* name, const Phase& p, double target) {
    std::printf("%-30s %8.1f fps  %7.2f ms/frame  %6.2f cpu ms/frame  %4d draw calls  %6zu instances  shadows %-3s",
                name, p.fps, p.frameMs, p.cpuMs, p.drawCalls, p.instances, p.shadows ? "on" : "off");
    if (target > 0.0)
        std::printf("  target >= %.0f: %s", target, p.fps >= target ? "met" : "MISSED");
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (!platform::DisplayAvailable()) return RerunUnderXvfb(argc, argv);
    setenv("LP_NUM_THREADS", "2", 0);

    engine::RegisterEngineTypes();
    RegisterGameTypes();
    engine::World world;
    world.log.enabled = false;
    world.Assets().SetDataRoot(FACTORY_DATA_DIR);
    std::vector<engine::LoadError> errors;
    if (!engine::LoadSceneList(world, "scenes.json", errors) || world.scenes.Count() == 0) {
        for (const auto& e : errors)
            std::fprintf(stderr, "%s\n", e.ToString().c_str());
        return 1;
    }
    world.scenes.LoadScene(0);

    platform::DesktopApp app(world);
    platform::DesktopAppOptions options;
    options.window.width = kWidth;
    options.window.height = kHeight;
    options.window.title = "render_bench";
    options.window.quiet = true;
    options.lockstep = true;
    options.audio = false;
    std::string error;
    if (!app.Open(options, error)) {
        std::fprintf(stderr, "render_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("render_bench: %dx%d, %s, LP_NUM_THREADS=%s\n", kWidth, kHeight,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "-");
    app.Front().SetShadowMode(platform::ShadowMode::Always);
    // Three simulated seconds first: the loader scene brings the game scene in on its own.
    const Phase scene = Measure(app, 180, 300);
    Report("scene", scene, 60.0);
    app.Front().SetShadowMode(platform::ShadowMode::Never);
    Report("scene, unshadowed", Measure(app, 30, 300), 0.0);
    if (argc > 1 && std::string(argv[1]) == "--scene") {
        app.Close();
        return 0;
    }
    AddBoxes(world);
    app.Front().SetShadowMode(platform::ShadowMode::Auto);
    // Long enough a warm-up for slow frames to have turned shadows off, as they would in play.
    const Phase boxes = Measure(app, 150, 150);
    Report("scene + 10000 boxes", boxes, 30.0);
    app.Front().SetShadowMode(platform::ShadowMode::Always);
    const Phase shadowed = Measure(app, 30, 150);
    Report("scene + 10000 boxes, shadowed", shadowed, 0.0);
    app.Close();
    return 0;
}
