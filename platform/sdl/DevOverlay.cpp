/*
 * Shows a developer's view of the running game with Dear ImGui: a frame-time graph with drawing
 * counts, the tree of scene objects, and the components of the one picked. Draw runs once a frame
 * and records the frame time even while hidden; when visible it builds both windows and draws them
 * into the current GL context. A click in the tree sets the selection, which the inspector reads
 * in the same frame. Field values are found through the engine's field descriptions, so no
 * component needs code of its own here. Init must succeed before anything is drawn, and Shutdown
 * needs the GL context still alive.
 */
#include "platform/sdl/DevOverlay.h"

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/data/Fields.h"
#include "platform/sdl/gles/FrontEnd.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

namespace platform {

namespace {

// Turns one field into a line of text. The casts are unchecked: p must point to a value of exactly
// the type that f.kind names.
std::string Describe(const engine::FieldInfo& f, const void* p) {
    char buf[160];
    switch (f.kind) {
    case engine::FieldKind::Bool: return *static_cast<const bool*>(p) ? "true" : "false";
    case engine::FieldKind::Int: return std::to_string(*static_cast<const int*>(p));
    case engine::FieldKind::Float:
        // Four significant digits: 0.123456 shows as 0.1235 and 1234567 as 1.235e+06.
        std::snprintf(buf, sizeof buf, "%.4g", static_cast<double>(*static_cast<const float*>(p)));
        return buf;
    // The quotes keep an empty string visible.
    case engine::FieldKind::String: return "\"" + *static_cast<const std::string*>(p) + "\"";
    case engine::FieldKind::Vec2: {
        const auto& v = *static_cast<const engine::vec2*>(p);
        std::snprintf(buf, sizeof buf, "(%.3g, %.3g)", static_cast<double>(v.x), static_cast<double>(v.y));
        return buf;
    }
    case engine::FieldKind::Vec3: {
        const auto& v = *static_cast<const engine::vec3*>(p);
        std::snprintf(buf, sizeof buf, "(%.3g, %.3g, %.3g)", static_cast<double>(v.x),
                      static_cast<double>(v.y), static_cast<double>(v.z));
        return buf;
    }
    case engine::FieldKind::Color: {
        const auto& v = *static_cast<const engine::vec4*>(p);
        std::snprintf(buf, sizeof buf, "rgba(%.2f, %.2f, %.2f, %.2f)", static_cast<double>(v.x),
                      static_cast<double>(v.y), static_cast<double>(v.z), static_cast<double>(v.w));
        return buf;
    }
    case engine::FieldKind::Quat: {
        const engine::vec3 e = engine::QuatToEuler(*static_cast<const engine::quat*>(p));
        std::snprintf(buf, sizeof buf, "euler(%.1f, %.1f, %.1f)", static_cast<double>(e.x),
                      static_cast<double>(e.y), static_cast<double>(e.z));
        return buf;
    }
    case engine::FieldKind::Enum: {
        const int v = f.getEnum(p);
        // A value with no name is shown as its number: with three names, 5 prints "5". The sign is
        // tested first, because -1 cast to size_t would be huge.
        if (v >= 0 && static_cast<std::size_t>(v) < f.enumNames.size())
            return f.enumNames[static_cast<std::size_t>(v)];
        return std::to_string(v);
    }
    case engine::FieldKind::ObjectRef: {
        const engine::RefBase& r = *static_cast<const engine::RefBase*>(p);
        // Three outcomes: the path of a live object, "(destroyed)" for a reference that was set
        // but whose object is gone, and "none" for one not set.
        if (const auto* o = static_cast<const engine::SceneObject*>(r.GetObject())) return o->Path();
        return r.IsAssigned() ? "(destroyed)" : "none";
    }
    case engine::FieldKind::ComponentRef: {
        const engine::RefBase& r = *static_cast<const engine::RefBase*>(p);
        if (const auto* c = static_cast<const engine::Component*>(r.GetObject()))
            return c->Owner().Path() + " : " + c->Type().name;
        return r.IsAssigned() ? "(destroyed)" : "none";
    }
    case engine::FieldKind::AssetRef: {
        auto a = f.getAsset(p);
        if (!a) return "none";
        return a->path.empty() ? "(made in code)" : a->path;
    }
    case engine::FieldKind::CallList:
        return std::to_string(static_cast<const engine::CallList*>(p)->calls.size()) + " call(s)";
    // DrawField opens lists and records itself, so these two short forms appear for an empty list
    // or once its depth limit is reached.
    case engine::FieldKind::List: return "[" + std::to_string(f.listSize(p)) + "]";
    case engine::FieldKind::Record: return "{...}";
    }
    return "?";
}

// Draws a field as a bullet, or as a node that opens when it is a list or a record. Depths 0 to 3
// can open; at depth 4 the field becomes a single line, which bounds the recursion.
void DrawField(const engine::FieldInfo& f, void* p, int depth) {
    if (f.kind == engine::FieldKind::List && f.listSize(p) > 0 && depth < 4) {
        // The value's address serves as the node's ID, so fields that share a name open and close
        // separately.
        if (ImGui::TreeNode(p, "%s  [%zu]", f.name.c_str(), f.listSize(p))) {
            // Only the first 200 elements are drawn, to keep a long list from slowing each frame;
            // the title still gives the full count.
            const std::size_t n = std::min<std::size_t>(f.listSize(p), 200);
            for (std::size_t i = 0; i < n; ++i) {
                // One description serves all the elements, so a copy is renamed "[0]", "[1]" and
                // so on, leaving the shared one unchanged.
                engine::FieldInfo element = *f.element;
                element.name = "[" + std::to_string(i) + "]";
                DrawField(element, f.listAt(p, i), depth + 1);
            }
            // TreePop belongs only to a node that returned true; calling it for a closed one would
            // upset ImGui's stack.
            ImGui::TreePop();
        }
        return;
    }
    if (f.kind == engine::FieldKind::Record && depth < 4) {
        if (ImGui::TreeNode(p, "%s", f.name.c_str())) {
            for (const auto& sub : f.record->fields)
                DrawField(sub, sub.address(p), depth + 1);
            ImGui::TreePop();
        }
        return;
    }
    ImGui::BulletText("%s: %s", f.name.c_str(), Describe(f, p).c_str());
}

} // namespace

// DesktopApp::Close calls Shutdown while the GL context is alive, and this second call then does
// nothing.
DevOverlay::~DevOverlay() {
    Shutdown();
}

bool DevOverlay::Init(SDL_Window* window, void* context, const GlProfile& profile, std::string& error) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // Window positions are therefore not kept from one run to the next.
    ImGui::GetIO().IniFilename = nullptr; // no imgui.ini next to the player's files
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForOpenGL(window, context) ||
        !ImGui_ImplOpenGL3_Init(profile.desktopCore ? "#version 330 core" : "#version 300 es")) {
        error = "the developer overlay could not start";
        ImGui::DestroyContext();
        return false;
    }
    initialised_ = true;
    return true;
}

void DevOverlay::Shutdown() {
    if (!initialised_) return;
    // Both backends keep their state in the ImGui context, so they are shut down before it is
    // destroyed.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    initialised_ = false;
}

// True means the overlay used the event and the game should not see it.
bool DevOverlay::HandleEvent(const SDL_Event& e) {
    if (!initialised_) return false;
    // ImGui is fed even while hidden, so it does not miss a key or button released in the
    // meantime.
    ImGui_ImplSDL2_ProcessEvent(&e);
    if (!visible_) return false;
    // These flags were worked out when the last ImGui frame began, so they tell whether the
    // pointer or keyboard belonged to the overlay then.
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL: return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT: return io.WantCaptureKeyboard;
    default: return false;
    }
}

void DevOverlay::DrawObjectTree(const engine::SceneObject& object) {
    // With OpenOnArrow a click on the name selects the object without also unfolding it.
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (object.Children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_.Get() == &object) flags |= ImGuiTreeNodeFlags_Selected;
    if (!object.ActiveInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.55f, 0.55f, 0.55f, 1.0f));
    // The object's address is the ID, so siblings with the same name stay apart. The name goes
    // through "%s", so a percent sign in it is harmless.
    const bool open = ImGui::TreeNodeEx(&object, flags, "%s", object.name.c_str());
    if (!object.ActiveInHierarchy()) ImGui::PopStyleColor();
    // Refers to the item drawn last, so it has to come before the children are drawn.
    if (ImGui::IsItemClicked()) selected_ = engine::Ref<engine::SceneObject>(&object);
    if (open) {
        for (const engine::SceneObject* child : object.Children())
            DrawObjectTree(*child);
        ImGui::TreePop();
    }
}

void DevOverlay::DrawInspector() {
    // Looked up anew each frame and not kept as a raw pointer, since the game may remove the
    // object between frames.
    engine::SceneObject* o = selected_.Get();
    if (!o) {
        ImGui::TextDisabled("Pick an object in the tree.");
        return;
    }
    ImGui::Text("%s", o->Path().c_str());
    ImGui::Text("tag %s, %s", o->tag.c_str(), o->ActiveInHierarchy() ? "active" : "inactive");
    const engine::vec3 p = o->Position();
    const engine::vec3 e = o->EulerAngles();
    ImGui::Text("position (%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                static_cast<double>(p.z));
    ImGui::Text("rotation (%.1f, %.1f, %.1f)", static_cast<double>(e.x), static_cast<double>(e.y),
                static_cast<double>(e.z));
    for (const auto& owned : o->Components()) {
        engine::Component* c = owned.get();
        const engine::ComponentType& type = c->Type();
        const std::string title = type.name + (c->IsEnabled() ? "" : " (disabled)");
        // The continue comes before PushID, so a folded component leaves the ID stack balanced.
        if (!ImGui::CollapsingHeader(title.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) continue;
        ImGui::PushID(c);
        for (const auto& f : type.description.fields) {
            // Runtime state is shown, not edited: the game owns it.
            if (f.runtime) ImGui::BeginDisabled();
            DrawField(f, engine::FieldAddress(f, c), 0);
            if (f.runtime) ImGui::EndDisabled();
        }
        ImGui::PopID();
    }
}

void DevOverlay::Draw(engine::World& world, const FrontEndStats& stats, double frameSeconds,
                      bool desktopCore) {
    if (!initialised_) return;
    // Recorded before the visibility check, so the graph already has its history when the overlay
    // is opened.
    frameTimes_[next_] = static_cast<float>(frameSeconds * 1000.0);
    // The array is a ring: after this step next_ points at the oldest entry, which the next frame
    // overwrites.
    next_ = (next_ + 1) % frameTimes_.size();
    if (!visible_) return;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();

    // FirstUseEver applies the position and size once, so a window the developer has moved stays
    // there for the rest of the run.
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(360, 0), ImGuiCond_FirstUseEver);
    ImGui::Begin("Frame");
    float sum = 0.0f;
    float worst = 0.0f;
    for (float t : frameTimes_) {
        sum += t;
        worst = std::max(worst, t);
    }
    const float average = sum / static_cast<float>(frameTimes_.size());
    // An average of 16.67 ms reads as 60 fps; the test avoids dividing by zero.
    ImGui::Text("%.2f ms a frame (%.0f fps), worst %.1f ms", static_cast<double>(average),
                average > 0.0f ? 1000.0 / static_cast<double>(average) : 0.0, static_cast<double>(worst));
    // Starting at next_ puts the oldest frame on the left and the newest on the right. The scale
    // is fixed at 0 to 50 ms, so the curve can be compared from moment to moment.
    ImGui::PlotLines("##frames", frameTimes_.data(), static_cast<int>(frameTimes_.size()),
                     static_cast<int>(next_), nullptr, 0.0f, 50.0f, ImVec2(-1, 60));
    ImGui::Text("frame %llu, time %.1f s, %d step(s) this frame",
                static_cast<unsigned long long>(world.time.frameCount), world.time.time,
                stats.stepsLastFrame);
    ImGui::Text("%d draw calls, %zu instances (%zu culled), %zu shadows, dropped %d time(s)", stats.drawCalls,
                stats.meshInstances, stats.culled, stats.shadows, stats.shadowDrops);
    ImGui::Text("%zu objects seen, %zu particles, %zu glyphs", stats.objectsVisited, stats.particles,
                stats.glyphs);
    ImGui::Text("%s", desktopCore ? "OpenGL 3.3 core" : "OpenGL ES 3");
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(8, 200), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(420, 520), ImGuiCond_FirstUseEver);
    ImGui::Begin("Objects");
    if (ImGui::BeginChild("tree", ImVec2(0, 200), true))
        for (const engine::SceneObject* root : world.Roots())
            DrawObjectTree(*root);
    // EndChild is called even when BeginChild returned false, as ImGui requires; only the contents
    // are skipped.
    ImGui::EndChild();
    // Comes after the tree, so an object clicked in this frame is inspected at once.
    DrawInspector();
    ImGui::End();

    // Render only finishes the draw lists; the next call sends them to OpenGL, on top of the
    // game's picture.
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

} // namespace platform
