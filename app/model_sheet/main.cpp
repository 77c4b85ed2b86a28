// Renders every model under data/models/ alone, in a grid, to one PNG (docs/images/models.png by
// default), so that a reader sees them all. A model that the shipped scenes or templates use is
// shown with the rotation, scale and materials of the first object naming it (the models of
// existing objects are drawn in those objects' own units); the others stand as they are. Without
// a display it runs itself again under xvfb-run.
#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/data/SceneFiles.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/SkinnedMesh.h"
#include "game/GameTypes.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/sdl/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Works in two passes over two separate worlds. The first pass builds the shipped scenes and
// templates just to record, by model path, how each model is used. The second lays the sorted
// model files out on a floor, looks each one up in that record, and aims a camera at the whole
// grid. Nothing but plain values and path strings passes between the two. The display check comes
// before both, because the fallback replaces the running process, and a load error in the second
// pass ends the program before a window is opened.
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr int kColumns = 10;
constexpr float kCell = 3.2f;
// Set in the environment before the rerun and inherited by it, so a second failure to find a
// display ends with an error instead of starting xvfb-run again and again.
constexpr const char* kRerunMark = "FACTORY_MODEL_SHEET_UNDER_XVFB";

// Returns only on failure: when execvp succeeds, the new program takes over this process and its
// exit code becomes the result.
int RerunUnderXvfb(int argc, char** argv) {
    if (std::getenv(kRerunMark)) {
        std::fprintf(stderr, "model_sheet: no display even under xvfb-run\n");
        return 1;
    }
    setenv(kRerunMark, "1", 1);
    const std::string screen = "-screen 0 " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    std::vector<std::string> words = {"xvfb-run", "-a", "-s", screen};
    for (int i = 0; i < argc; ++i)
        words.emplace_back(argv[i]);
    // execvp wants a null-terminated array of mutable pointers. They are taken only once words is
    // complete, since a later emplace_back could move the strings and leave the pointers dangling.
    std::vector<char*> args;
    for (auto& w : words)
        args.push_back(w.data());
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::fprintf(stderr, "model_sheet: no display and no xvfb-run (Debian packages xvfb and xauth)\n");
    return 1;
}

// How the shipped data shows a model: the first object naming it.
struct Use {
    engine::quat rotation = engine::kIdentityRotation;
    engine::vec3 scale{1.0f};
    std::vector<std::string> materials;
};

// Walks the tree depth first, a parent before its children. The first object to name a model wins,
// because later ones find its path already in the map. Only the object's own rotation and scale
// are recorded, not those of its parents.
void Scan(const engine::SceneObject& o, std::map<std::string, Use>& uses) {
    for (const auto& c : o.Components()) {
        const auto* r = dynamic_cast<const engine::Renderer*>(c.get());
        if (!r) continue;
        std::shared_ptr<engine::Model> model;
        if (const auto* m = dynamic_cast<const engine::MeshRenderer*>(r)) model = m->model;
        if (const auto* s = dynamic_cast<const engine::SkinnedMesh*>(r)) model = s->model;
        if (!model || uses.count(model->path)) continue;
        Use use;
        use.rotation = o.LocalRotation();
        use.scale = o.LocalScale();
        for (const auto& m : r->materials)
            if (m && !m->path.empty()) use.materials.push_back(m->path);
        uses[model->path] = use;
    }
    for (const engine::SceneObject* child : o.Children())
        Scan(*child, uses);
}

// The scenes are scanned before the templates, so a scene's use of a model takes precedence over a
// template's. Errors met here are dropped with the local vector; only those from main's own
// loading are reported. If the scene list can't be loaded, the map comes back empty and the models
// are shown with default settings.
std::map<std::string, Use> ScanShippedData(const std::string& dataDir) {
    std::map<std::string, Use> uses;
    engine::World world;
    world.log.enabled = false;
    world.Assets().SetDataRoot(dataDir);
    std::vector<engine::LoadError> errors;
    if (!engine::LoadSceneList(world, "scenes.json", errors)) return uses;
    for (const auto& entry : world.scenes.List())
        engine::BuildScene(world, entry.name, errors);
    for (const engine::SceneObject* root : world.Roots())
        Scan(*root, uses);
    const std::filesystem::path templates = std::filesystem::path(dataDir) / "templates";
    if (std::filesystem::is_directory(templates))
        for (const auto& f : std::filesystem::directory_iterator(templates))
            if (f.path().extension() == ".json")
                if (engine::SceneObject* t = world.Assets().LoadTemplate("templates/" + f.path().filename().string(), errors))
                    Scan(*t, uses);
    return uses;
}

} // namespace

int main(int argc, char** argv) {
    std::string out = std::string(FACTORY_SOURCE_DIR) + "/docs/images/models.png";
    if (argc > 1) out = argv[1];
    if (!platform::DisplayAvailable()) return RerunUnderXvfb(argc, argv);
    // The final 0 keeps a value that the caller has already set.
    setenv("LP_NUM_THREADS", "2", 0);
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    const std::string dataDir = FACTORY_DATA_DIR;
    const std::map<std::string, Use> uses = ScanShippedData(dataDir);

    std::vector<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(dataDir) / "models"))
        if (f.path().extension() == ".json") files.push_back("models/" + f.path().filename().string());
    // Directory iteration has no specified order; sorting gives each model the same cell and
    // printed number on every run.
    std::sort(files.begin(), files.end());

    engine::World world;
    world.log.enabled = false;
    world.Assets().SetDataRoot(dataDir);
    std::vector<engine::LoadError> errors;
    // Rounds up: 23 files give (23 + 9) / 10 = 3 rows, the last one partly filled.
    const int rows = (static_cast<int>(files.size()) + kColumns - 1) / kColumns;
    const float width = kColumns * kCell;
    const float depth = static_cast<float>(rows) * kCell;

    auto floorMaterial = std::make_shared<engine::Material>();
    floorMaterial->color = engine::Color(0.86f, 0.88f, 0.9f, 1.0f);
    engine::SceneObject& floor = world.CreateObject("Floor");
    floor.SetLocalScale(engine::vec3(width / 10.0f + 1.0f, 1.0f, depth / 10.0f + 1.0f));
    auto& floorMesh = floor.AddComponent<engine::MeshRenderer>();
    floorMesh.mesh = engine::MeshKind::Plane;
    floorMesh.materials.push_back(floorMaterial);

    for (std::size_t i = 0; i < files.size(); ++i) {
        auto model = world.Assets().Load<engine::Model>(files[i], errors);
        // The cell stays empty, since positions follow from i rather than from a count of loaded
        // models.
        if (!model) continue;
        Use use;
        // Matches when the recorded path has the same form, models/name.json. Otherwise the
        // defaults stay: no rotation, unit scale, no materials.
        if (auto it = uses.find(files[i]); it != uses.end()) use = it->second;
        // The model's box as the object shows it, to fit the cell and to stand on the floor.
        const engine::mat4 basis = engine::TRS(engine::vec3(0.0f), use.rotation, use.scale);
        // Starts inside out, so that the first corner replaces both limits.
        engine::vec3 lo(1e30f), hi(-1e30f);
        // Each bit of c picks min or max on one axis: c = 5 is max x, min y, max z. All eight
        // corners are needed because a rotation can make any of them the extreme one.
        for (int c = 0; c < 8; ++c) {
            const engine::vec3 corner((c & 1) ? model->mesh.boundsMax.x : model->mesh.boundsMin.x,
                                      (c & 2) ? model->mesh.boundsMax.y : model->mesh.boundsMin.y,
                                      (c & 4) ? model->mesh.boundsMax.z : model->mesh.boundsMin.z);
            const engine::vec3 p(basis * engine::vec4(corner, 1.0f));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        const engine::vec3 size = hi - lo;
        // The larger of the footprint sides and 0.8 of the height is scaled to 0.78 of a cell,
        // about 2.5 units. A box of 2 x 5 x 1 gives max(2, 1, 4) = 4, so fit is 0.624. The 1e-3
        // keeps an empty box from dividing by zero.
        const float fit = 0.78f * kCell / std::max({size.x, size.z, size.y * 0.8f, 1e-3f});
        const int column = static_cast<int>(i) % kColumns;
        const int row = static_cast<int>(i) / kColumns;
        // The first model at the top left, as a page reads.
        const engine::vec3 cell((static_cast<float>(column) + 0.5f) * kCell - 0.5f * width, 0.0f,
                                0.5f * depth - (static_cast<float>(row) + 0.5f) * kCell);
        engine::SceneObject& holder = world.CreateObject(files[i]);
        // Turned a little, so that fronts and sides both show.
        const engine::quat turn = engine::EulerToQuat(engine::vec3(0.0f, 150.0f, 0.0f));
        // The bottom centre of the box is scaled and turned exactly as the holder will do it, then
        // subtracted, so that this point falls on the cell's centre at floor height.
        holder.SetLocalPosition(cell - turn * (engine::vec3(0.5f * (lo.x + hi.x), lo.y, 0.5f * (lo.z + hi.z)) * fit));
        holder.SetLocalRotation(turn);
        holder.SetLocalScale(engine::vec3(fit));
        // A child keeps the recorded rotation and scale apart from the holder's turn and fit,
        // which matches the space in which lo and hi were measured.
        engine::SceneObject& shown = world.CreateObject("Model", &holder);
        shown.SetLocalRotation(use.rotation);
        shown.SetLocalScale(use.scale);
        auto& r = shown.AddComponent<engine::MeshRenderer>();
        r.mesh = engine::MeshKind::Named;
        r.model = model;
        for (const std::string& m : use.materials)
            if (auto material = world.Assets().Load<engine::Material>(m, errors)) r.materials.push_back(material);
        std::printf("%2zu %s (%zu vertices)\n", i + 1, files[i].c_str(), model->mesh.vertices.size());
    }
    for (const auto& e : errors)
        std::fprintf(stderr, "%s\n", e.ToString().c_str());
    // Any load error means no picture at all, rather than one with gaps.
    if (!errors.empty()) return 1;

    engine::SceneObject& cameraObject = world.CreateObject("Camera");
    const float pitch = 58.0f * engine::kDegToRad;
    // Distance at which a 24 degree view spans the grid, with 8% to spare. The width of 32 needs a
    // view 32 * 1000 / 1600 = 20 high, so depth decides only from seven rows up (22.4). The 24
    // here must stay equal to fieldOfView below.
    const float distance = 1.08f * std::max(width * static_cast<float>(kHeight) / kWidth, depth) /
                           (2.0f * std::tan(0.5f * 24.0f * engine::kDegToRad));
    // Position and target are shifted by the same amount along z, which moves the view without
    // changing its 58 degree pitch.
    cameraObject.SetPosition(engine::vec3(0.0f, std::sin(pitch), -std::cos(pitch)) * distance +
                             engine::vec3(0.0f, 0.0f, -0.04f * depth));
    cameraObject.LookAt(engine::vec3(0.0f, 0.0f, -0.04f * depth));
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.isMain = true;
    camera.fieldOfView = 24.0f;
    camera.farClip = 4.0f * distance;
    camera.backgroundColor = engine::Color(0.93f, 0.94f, 0.96f, 1.0f);

    platform::DesktopApp app(world);
    platform::DesktopAppOptions options;
    options.window.width = kWidth;
    options.window.height = kHeight;
    options.window.title = "model_sheet";
    options.window.quiet = true;
    options.lockstep = true;
    options.audio = false;
    options.shadows = platform::ShadowMode::Always;
    std::string error;
    if (!app.Open(options, error)) {
        std::fprintf(stderr, "model_sheet: %s\n", error.c_str());
        return 1;
    }
    app.RunFrame();
    app.RunFrame();
    if (!app.SaveScreenshot(out, error)) {
        std::fprintf(stderr, "model_sheet: %s\n", error.c_str());
        return 1;
    }
    app.Close();
    std::printf("model_sheet: %zu models -> %s\n", files.size(), out.c_str());
    return 0;
}
