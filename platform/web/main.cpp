// The game in a browser page: the same data, engine and game as the desktop's `factory`, its
// progress in the page's storage, one frame per repaint of the page.
#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/data/SceneFiles.h"
#include "engine/data/WorldDump.h"
#include "engine/store/BrowserStore.h"
#include "game/GameTypes.h"
#include "game/core/Events.h"
#include "platform/web/LocalStorage.h"
#include "platform/web/WebApp.h"

#include <cstdio>
#include <emscripten.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Live for the page's whole life: the browser calls into them until the tab closes.
engine::World* world = nullptr;
platform::WebApp* app = nullptr;
std::string answer; // the text handed to the page by the last query below

// clang-format off
EM_JS(void, factory_fail, (const char* text), {
    if (Module.onFactoryError) Module.onFactoryError(UTF8ToString(text));
});
// clang-format on

void Fail(const std::string& message) {
    std::fprintf(stderr, "factory: %s\n", message.c_str());
    factory_fail(message.c_str());
}

void Frame(void*) {
    app->RunFrame();
}

} // namespace

extern "C" {

// For the page's script and the browser test.
EMSCRIPTEN_KEEPALIVE const char* factory_status() {
    answer = app ? app->StatusJson() : std::string("{}");
    return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* factory_dump_world() {
    answer = world ? engine::DumpWorldJson(*world) : std::string("{}");
    return answer.c_str();
}

// The page is being left (reload, close, another address): the store is written now.
EMSCRIPTEN_KEEPALIVE void factory_leave() {
    if (app) app->Leave();
}

} // extern "C"

int main() {
    engine::RegisterEngineTypes();
    RegisterGameTypes();

    std::string message;
    auto store = engine::BrowserStore::Open(std::make_unique<platform::LocalStorage>(), &message);
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
    store->SetLog([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    engine::BrowserStore& progress = *store;

    engine::WorldOptions options;
    options.store = std::move(store);
    world = new engine::World(std::move(options));
    world->Assets().SetDataRoot("/data");

    // Every scene is checked before the first frame, as on the desktop.
    std::vector<engine::LoadError> errors;
    if (engine::LoadSceneList(*world, "scenes.json", errors))
        for (const auto& entry : world->scenes.List())
            engine::CheckScene(*world, entry.name, errors);
    if (!errors.empty()) {
        std::string text = "the data has " + std::to_string(errors.size()) + " problem(s):";
        for (const auto& e : errors)
            text += "\n" + e.ToString();
        Fail(text);
        return 1;
    }

    Events::Clear();
    world->scenes.LoadScene(0);
    app = new platform::WebApp(*world, progress);
    std::string error;
    if (!app->Open(error)) {
        Fail(error);
        return 1;
    }
    emscripten_set_main_loop_arg(Frame, nullptr, 0, false);
    return 0;
}
