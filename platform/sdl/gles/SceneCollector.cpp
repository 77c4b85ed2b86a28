#include "platform/sdl/gles/SceneCollector.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/AudioListener.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SkinnedMesh.h"
#include "engine/render/UIParticleRenderer.h"

#include <algorithm>
#include <cmath>

namespace platform {

using engine::mat4;
using engine::vec2;
using engine::vec3;
using engine::vec4;

void DrawList::Clear() {
    for (auto& v : opaque)
        v.clear();
    for (auto& v : transparent)
        v.clear();
    for (auto& v : outlines)
        v.clear();
    shadows.clear();
    lines.clear();
    emitters.clear();
    audioListenerActive = false;
    stats = {};
    view = {};
}

namespace {

// How high above the floor a thing may be and still darken it.
constexpr float kShadowHeight = 2.0f;

// Half extents of each unit primitive in its own space, and how round its floor print is.
vec3 HalfExtents(engine::MeshKind kind) {
    switch (kind) {
    case engine::MeshKind::Cylinder:
    case engine::MeshKind::Capsule: return vec3(0.5f, 1.0f, 0.5f);
    case engine::MeshKind::Plane: return vec3(5.0f, 0.0f, 5.0f);
    case engine::MeshKind::Quad: return vec3(0.5f, 0.5f, 0.0f);
    default: return vec3(0.5f);
    }
}

float Roundness(engine::MeshKind kind) {
    switch (kind) {
    case engine::MeshKind::Sphere:
    case engine::MeshKind::Cylinder:
    case engine::MeshKind::Capsule: return 1.0f;
    default: return 0.3f;
    }
}

float BoundingRadius(engine::MeshKind kind) {
    switch (kind) {
    case engine::MeshKind::Sphere: return 0.5f;
    case engine::MeshKind::Cylinder: return 1.12f;
    case engine::MeshKind::Capsule: return 1.0f;
    case engine::MeshKind::Plane: return 7.08f;
    case engine::MeshKind::Quad: return 0.71f;
    default: return 0.87f;
    }
}

const engine::Material* FirstMaterial(const engine::Renderer& r) {
    return r.materials.empty() ? nullptr : r.materials.front().get();
}

// The six planes of a view-projection matrix, each as (normal, distance), pointing inwards.
std::array<vec4, 6> FrustumPlanes(const mat4& m) {
    const vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    std::array<vec4, 6> planes = {row3 + row0, row3 - row0, row3 + row1,
                                  row3 - row1, row3 + row2, row3 - row2};
    for (auto& p : planes) {
        const float len = glm::length(vec3(p));
        if (len > 0.0f) p /= len;
    }
    return planes;
}

bool SphereVisible(const std::array<vec4, 6>& planes, const vec3& centre, float radius) {
    for (const auto& p : planes)
        if (glm::dot(vec3(p), centre) + p.w < -radius) return false;
    return true;
}

float MaxAxisLength(const mat4& m) {
    return std::sqrt(std::max({glm::dot(vec3(m[0]), vec3(m[0])), glm::dot(vec3(m[1]), vec3(m[1])),
                               glm::dot(vec3(m[2]), vec3(m[2]))}));
}

} // namespace

void SceneCollector::Collect(const engine::World& world, const vec2& screenSize, DrawList& out) {
    out.Clear();
    lines_.clear();
    shadowCasters_.clear();
    shadowKinds_.clear();
    camera_ = nullptr;
    for (const engine::SceneObject* root : world.Roots())
        if (root->ActiveInHierarchy()) Visit(*root, Inherited{}, out);
    FinishView(screenSize, out);
    BuildShadows(out);
    Cull(out);
    BuildLines(out);
    camera_ = nullptr;
}

void SceneCollector::Visit(const engine::SceneObject& object, const Inherited& inherited, DrawList& out) {
    ++out.stats.objectsVisited;
    Inherited here = inherited;
    const mat4 model = inherited.parentMatrix *
                       engine::TRS(object.LocalPosition(), object.LocalRotation(), object.LocalScale());
    here.parentMatrix = model;

    for (const auto& owned : object.Components()) {
        const engine::Component* c = owned.get();
        if (const auto* o = dynamic_cast<const engine::Outline*>(c); o && o->IsActiveAndEnabled()) {
            here.outlined = true;
            here.outlineColor = o->color;
            here.outlineWidth = o->width;
        } else if (const auto* u = dynamic_cast<const engine::UIParticleRenderer*>(c);
                   u && u->IsActiveAndEnabled()) {
            here.uiParticleScale = u->scale;
        }
    }
    for (const auto& owned : object.Components()) {
        const engine::Component* c = owned.get();
        if (!c->IsActiveAndEnabled()) continue;
        if (const auto* mesh = dynamic_cast<const engine::MeshRenderer*>(c)) {
            AddMesh(mesh->mesh, model, *mesh, here, out);
        } else if (const auto* skinned = dynamic_cast<const engine::SkinnedMesh*>(c)) {
            // No skinned geometry is loaded yet: a capsule stands in, coloured like the mesh, the
            // size of a person standing on the object's origin (where a rig has its feet).
            const mat4 standIn = model * engine::TRS(vec3(0.0f, 0.9f, 0.0f), engine::kIdentityRotation,
                                                     vec3(0.7f, 0.9f, 0.7f));
            AddMesh(engine::MeshKind::Capsule, standIn, *skinned, here, out);
        } else if (const auto* line = dynamic_cast<const engine::LineRenderer*>(c)) {
            AddLine(*line, model);
        } else if (const auto* particles = dynamic_cast<const engine::ParticleSystem*>(c)) {
            EmitterView e;
            e.system = engine::Ref<engine::ParticleSystem>(particles);
            e.position = vec3(model[3]);
            const vec3 up = vec3(model[1]);
            e.up = glm::length(up) > 1e-6f ? glm::normalize(up) : vec3(0, 1, 0);
            e.uiScale = here.uiParticleScale;
            out.emitters.push_back(std::move(e));
        } else if (const auto* camera = dynamic_cast<const engine::Camera*>(c)) {
            if (!camera_ && camera->isMain) camera_ = camera;
        } else if (dynamic_cast<const engine::AudioListener*>(c)) {
            out.audioListenerActive = true;
        }
    }
    for (const engine::SceneObject* child : object.Children())
        if (child->ActiveInHierarchy()) Visit(*child, here, out);
}

void SceneCollector::AddMesh(engine::MeshKind kind, const mat4& model, const engine::Renderer& renderer,
                             const Inherited& inherited, DrawList& out) {
    MeshInstance inst;
    inst.model = model;
    const engine::Material* material = FirstMaterial(renderer);
    inst.color = material ? material->color : vec4(0.8f, 0.8f, 0.8f, 1.0f);
    inst.params.x = material && material->shader == "unlit" ? 1.0f : 0.0f;
    const std::size_t slot = MeshSlot(kind);
    if (inst.color.w < 0.999f)
        out.transparent[slot].push_back(inst);
    else
        out.opaque[slot].push_back(inst);
    if (inherited.outlined) {
        MeshInstance o = inst;
        o.color = inherited.outlineColor;
        o.params.y = inherited.outlineWidth;
        out.outlines[slot].push_back(o);
    }
    // See-through things (zones, glass) would darken what shows through them.
    if (inst.color.w > 0.9f) {
        shadowCasters_.push_back(inst);
        shadowKinds_.push_back(kind == engine::MeshKind::Named ? engine::MeshKind::Cube : kind);
    }
}

void SceneCollector::AddLine(const engine::LineRenderer& line, const mat4& model) {
    if (line.points.size() < 2) return;
    PendingLine p;
    p.points.reserve(line.points.size());
    for (const vec3& v : line.points)
        p.points.push_back(line.useWorldSpace ? v : vec3(model * vec4(v, 1.0f)));
    p.startWidth = line.startWidth;
    p.endWidth = line.endWidth;
    const engine::Material* material = FirstMaterial(line);
    p.color = line.color * (material ? material->color : vec4(1.0f));
    lines_.push_back(std::move(p));
}

void SceneCollector::FinishView(const vec2& screenSize, DrawList& out) {
    const float aspect = screenSize.y > 0.0f ? screenSize.x / screenSize.y : 1.0f;
    ViewSetup& v = out.view;
    if (camera_) {
        v.view = camera_->ViewMatrix();
        v.projection = camera_->ProjectionMatrix(aspect);
        v.eye = camera_->Owner().Position();
        v.background = camera_->backgroundColor;
        v.fromSceneCamera = true;
    } else {
        // A scene without a camera still reads: the floor seen from behind and above, as the
        // game's follow camera frames it.
        const float pitch = kDefaultPitch * engine::kDegToRad;
        const vec3 target(0.0f);
        v.eye = target + vec3(0.0f, std::sin(pitch), -std::cos(pitch)) * kDefaultDistance;
        const engine::quat rotation = engine::LookRotation(target - v.eye);
        const mat4 cameraToWorld = engine::TRS(v.eye, rotation, vec3(1.0f));
        v.view = glm::scale(mat4(1.0f), vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(cameraToWorld);
        v.projection = glm::perspective(60.0f * engine::kDegToRad, aspect, 0.3f, 1000.0f);
    }
    v.viewProjection = v.projection * v.view;
}

void SceneCollector::BuildShadows(DrawList& out) {
    const auto planes = FrustumPlanes(out.view.viewProjection);
    for (std::size_t i = 0; i < shadowCasters_.size(); ++i) {
        const engine::MeshKind kind = shadowKinds_[i];
        if (kind == engine::MeshKind::Plane || kind == engine::MeshKind::Quad) continue;
        const mat4& m = shadowCasters_[i].model;
        const vec3 h = HalfExtents(kind);
        const vec3 a0 = vec3(m[0]) * h.x;
        const vec3 a1 = vec3(m[1]) * h.y;
        const vec3 a2 = vec3(m[2]) * h.z;
        const vec3 centre = vec3(m[3]);
        const float bottom = centre.y - (std::fabs(a0.y) + std::fabs(a1.y) + std::fabs(a2.y));
        // Mats and markings lying on the floor cast nothing; nor do things sunk into it (the floor
        // itself, pits) or high above it.
        const float height = 2.0f * (std::fabs(a0.y) + std::fabs(a1.y) + std::fabs(a2.y));
        if (height < 0.15f) continue;
        if (bottom < -0.05f || bottom > kShadowHeight) continue;
        // The box's print on the floor, as a rectangle along its longest projected axis.
        const vec2 p[3] = {vec2(a0.x, a0.z), vec2(a1.x, a1.z), vec2(a2.x, a2.z)};
        vec2 longest = p[0];
        for (const vec2& q : p)
            if (glm::dot(q, q) > glm::dot(longest, longest)) longest = q;
        if (glm::dot(longest, longest) < 1e-8f) continue;
        const vec2 u = glm::normalize(longest);
        const vec2 w(-u.y, u.x);
        float extentU = 0.0f;
        float extentW = 0.0f;
        for (const vec2& q : p) {
            extentU += std::fabs(glm::dot(q, u));
            extentW += std::fabs(glm::dot(q, w));
        }
        // Large slabs (floors, walls seen from above) would darken half the screen.
        if (std::max(extentU, extentW) > 4.0f) continue;
        // Soft edges grow with the height above the floor; small things get small ones, so a
        // dense floor pile does not darken everything between its items.
        const float spread = std::min(0.12f, 0.35f * std::min(extentU, extentW)) + 0.1f * bottom;
        extentU += spread;
        extentW += spread;
        if (!SphereVisible(planes, vec3(centre.x, 0.0f, centre.z), extentU + extentW)) continue;
        ShadowInstance s;
        s.centreAndAxisU = vec4(centre.x, centre.z, u.x * extentU, u.y * extentU);
        const float fade = 1.0f - std::max(0.0f, bottom) / kShadowHeight;
        s.axisVAndLook = vec4(w.x * extentW, w.y * extentW, 0.42f * fade * fade, Roundness(kind));
        out.shadows.push_back(s);
    }
    // Darkest first: where prints overlap the later, fainter ones add less.
    std::sort(out.shadows.begin(), out.shadows.end(), [](const ShadowInstance& a, const ShadowInstance& b) {
        return a.axisVAndLook.z > b.axisVAndLook.z;
    });
}

void SceneCollector::Cull(DrawList& out) {
    const auto planes = FrustumPlanes(out.view.viewProjection);
    auto cullList = [&](std::vector<MeshInstance>& list, std::size_t slot) {
        const float radius = BoundingRadius(static_cast<engine::MeshKind>(slot));
        const std::size_t before = list.size();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const MeshInstance& m) {
                                      return !SphereVisible(planes, vec3(m.model[3]),
                                                            radius * MaxAxisLength(m.model));
                                  }),
                   list.end());
        return before - list.size();
    };
    for (std::size_t slot = 0; slot < kMeshKindCount; ++slot) {
        out.stats.culled += cullList(out.opaque[slot], slot);
        out.stats.culled += cullList(out.transparent[slot], slot);
        cullList(out.outlines[slot], slot);
        out.stats.meshInstances += out.opaque[slot].size() + out.transparent[slot].size();
        const vec3 eye = out.view.eye;
        std::sort(out.transparent[slot].begin(), out.transparent[slot].end(),
                  [&eye](const MeshInstance& a, const MeshInstance& b) {
                      return glm::distance(vec3(a.model[3]), eye) > glm::distance(vec3(b.model[3]), eye);
                  });
    }
}

void SceneCollector::BuildLines(DrawList& out) {
    const vec3 eye = out.view.eye;
    for (const PendingLine& line : lines_) {
        const std::size_t n = line.points.size();
        float total = 0.0f;
        for (std::size_t i = 1; i < n; ++i)
            total += glm::distance(line.points[i - 1], line.points[i]);
        std::vector<vec3> left(n);
        std::vector<vec3> right(n);
        float along = 0.0f;
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) along += glm::distance(line.points[i - 1], line.points[i]);
            const vec3 prev = line.points[i > 0 ? i - 1 : i];
            const vec3 next = line.points[i + 1 < n ? i + 1 : i];
            vec3 dir = next - prev;
            if (glm::length(dir) < 1e-6f) dir = vec3(1, 0, 0);
            vec3 side = glm::cross(glm::normalize(dir), eye - line.points[i]);
            side = glm::length(side) > 1e-6f ? glm::normalize(side) : vec3(1, 0, 0);
            const float t = total > 0.0f ? along / total : 0.0f;
            const float half = 0.5f * engine::Lerp(line.startWidth, line.endWidth, t);
            left[i] = line.points[i] - side * half;
            right[i] = line.points[i] + side * half;
        }
        for (std::size_t i = 1; i < n; ++i) {
            const LineVertex a{left[i - 1], line.color}, b{right[i - 1], line.color};
            const LineVertex c{right[i], line.color}, d{left[i], line.color};
            out.lines.insert(out.lines.end(), {a, b, c, a, c, d});
        }
    }
}

} // namespace platform
