#include "platform/sdl/gles/SceneCollector.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/AudioListener.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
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
using engine::Color;

void DrawList::Clear() {
    for (auto& v : opaque)
        v.clear();
    for (auto& v : transparent)
        v.clear();
    for (auto& v : outlines)
        v.clear();
    models.clear();
    light = {};
    shadowCasters = 0;
    lines.clear();
    emitters.clear();
    audioListenerActive = false;
    stats = {};
    view = {};
}

namespace {

// The sun: from above, a little left and behind the usual camera, so fronts facing the player
// are lit, tops are brightest and shadows fall forward and to the right, onto the floor in view.
const vec3 kToLight = glm::normalize(vec3(-0.35f, 0.88f, -0.45f));

// How far the shadow map reaches along the floor at most, and how tall a thing at its edge may
// be and still be in it.
constexpr float kShadowReach = 70.0f;
constexpr float kCasterHeight = 4.0f;
constexpr float kShadowMapTexels = static_cast<float>(kShadowMapSize);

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

// A "fill" material draws its thing in its colour up to a line a fraction of the thing's own
// height (its local box, bottom to top) and as a pale ghost above it: z the line's local height,
// w 1 to say so. A fill material without the property is filled to the top; a flat thing has no
// height to fill and is drawn as usual.
void ApplyFill(const engine::Material* material, float bottom, float top, vec4& params) {
    if (!material || material->shader != "fill" || !(top > bottom)) return;
    const float fraction = material->GetFloat("_FillLine", 1.0f);
    if (!std::isfinite(fraction)) return;
    params.z = bottom + fraction * (top - bottom);
    params.w = 1.0f;
}

// The local height of a primitive, bottom and top (zero for the flat ones).
vec2 PrimitiveHeight(engine::MeshKind kind) {
    switch (kind) {
    case engine::MeshKind::Cylinder:
    case engine::MeshKind::Capsule: return vec2(-1.0f, 1.0f);
    case engine::MeshKind::Plane:
    case engine::MeshKind::Quad: return vec2(0.0f);
    default: return vec2(-0.5f, 0.5f);
    }
}

float MaxAxisLength(const mat4& m) {
    return std::sqrt(std::max({glm::dot(vec3(m[0]), vec3(m[0])), glm::dot(vec3(m[1]), vec3(m[1])),
                               glm::dot(vec3(m[2]), vec3(m[2]))}));
}

} // namespace

void SceneCollector::Collect(const engine::World& world, const vec2& screenSize, DrawList& out) {
    out.Clear();
    lines_.clear();
    modelBatch_.clear();
    camera_ = nullptr;
    for (const engine::SceneObject* root : world.Roots())
        if (root->ActiveInHierarchy()) Visit(*root, Inherited{}, out);
    FinishView(screenSize, out);
    BuildLight(out);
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
        } else if (const auto* a = dynamic_cast<const engine::Animator*>(c); a && a->IsActiveAndEnabled()) {
            here.animator = a;
        }
    }
    for (const auto& owned : object.Components()) {
        const engine::Component* c = owned.get();
        if (!c->IsActiveAndEnabled()) continue;
        if (const auto* mesh = dynamic_cast<const engine::MeshRenderer*>(c)) {
            if (mesh->mesh == engine::MeshKind::Named && mesh->model && !mesh->model->mesh.Empty())
                AddModel(mesh->model, model, *mesh, here, out);
            else
                AddMesh(mesh->mesh, model, *mesh, here, out);
        } else if (const auto* skinned = dynamic_cast<const engine::SkinnedMesh*>(c)) {
            if (skinned->model && !skinned->model->mesh.Empty()) {
                AddModel(skinned->model, model, *skinned, here, out);
                continue;
            }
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
    const vec2 height = PrimitiveHeight(kind);
    ApplyFill(material, height.x, height.y, inst.params);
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
}

namespace {

bool InAny(const std::vector<std::string>& states, const std::string& state) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

// The limbs' angles for the animator's current state: walking swings them once per loop of the
// state's clip, so they follow the animator's speed.
vec4 PoseOf(const engine::Model& model, const engine::Animator* animator) {
    if (!animator || model.pose.Empty()) return vec4(0.0f);
    const std::string& state = animator->CurrentStateName();
    vec4 pose(0.0f);
    if (InAny(model.pose.walk, state)) {
        const float t = animator->NormalizedTime();
        pose.x = 0.65f * std::sin(2.0f * 3.14159265f * (t - std::floor(t)));
    }
    if (InAny(model.pose.carry, state)) pose.y = 1.25f;
    if (InAny(model.pose.sit, state)) {
        pose.x = 0.0f;
        pose.y = std::max(pose.y, 0.6f);
        pose.z = 1.45f;
    }
    return pose;
}

} // namespace

void SceneCollector::AddModel(const std::shared_ptr<engine::Model>& model, const mat4& matrix,
                              const engine::Renderer& renderer, const Inherited& inherited, DrawList& out) {
    auto [it, added] = modelBatch_.try_emplace(model.get(), out.models.size());
    if (added) {
        out.models.emplace_back();
        out.models.back().model = model;
    }
    ModelBatch& batch = out.models[it->second];
    MeshInstance inst;
    inst.model = matrix;
    auto slotColor = [&](int slot) {
        const auto s = static_cast<std::size_t>(slot);
        if (s < renderer.materials.size() && renderer.materials[s]) return renderer.materials[s]->color;
        return model->SlotColor(slot);
    };
    inst.color = slotColor(0);
    // A see-through first material (a part's preview, a zone) makes the whole model see-through.
    for (int i = 1; i < engine::Model::kMaxSlots; ++i) {
        Color c = slotColor(i);
        c.w *= inst.color.w;
        inst.slots[static_cast<std::size_t>(i - 1)] = c;
    }
    const engine::Material* material = FirstMaterial(renderer);
    inst.params.x = material && material->shader == "unlit" ? 1.0f : 0.0f;
    ApplyFill(material, model->mesh.boundsMin.y, model->mesh.boundsMax.y, inst.params);
    inst.pose = PoseOf(*model, inherited.animator);
    if (model->scrollAxis >= 0 && material) {
        // Two bands (a light and a dark one) per repeat of the texture across the model.
        vec3 axis(0.0f);
        axis[model->scrollAxis] = 2.0f * material->mainTextureScale.x;
        inst.stripe = vec4(axis, 2.0f * material->mainTextureOffset.x);
    }
    if (inst.color.w < 0.999f) batch.transparent.push_back(inst);
    else batch.opaque.push_back(inst);
    if (inherited.outlined) {
        MeshInstance o = inst;
        o.color = inherited.outlineColor;
        o.slots.fill(inherited.outlineColor);
        o.params.y = inherited.outlineWidth;
        batch.outlines.push_back(o);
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

void SceneCollector::BuildLight(DrawList& out) {
    // Where the view's corner rays meet the floor (or give up, far away), the near corners, and
    // the floor points lifted by the height of a tall thing: the box around them in the light's
    // space is what the shadow map covers.
    const mat4 inverse = glm::inverse(out.view.viewProjection);
    auto unproject = [&inverse](float x, float y, float z) {
        const vec4 p = inverse * vec4(x, y, z, 1.0f);
        return vec3(p) / p.w;
    };
    std::vector<vec3> points;
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f}) {
            const vec3 nearPoint = unproject(x, y, -1.0f);
            const vec3 farPoint = unproject(x, y, 1.0f);
            vec3 dir = farPoint - nearPoint;
            const float length = glm::length(dir);
            if (length < 1e-6f) continue;
            dir /= length;
            float t = std::min(length, kShadowReach);
            if (dir.y < -1e-4f) t = std::min(t, std::max(0.0f, -nearPoint.y / dir.y));
            const vec3 floorPoint = nearPoint + dir * t;
            points.push_back(nearPoint);
            points.push_back(floorPoint);
            points.push_back(floorPoint + vec3(0.0f, kCasterHeight, 0.0f));
        }
    LightView& light = out.light;
    light.toLight = kToLight;
    if (points.empty()) return;
    vec3 centre(0.0f);
    for (const vec3& p : points)
        centre += p;
    centre /= static_cast<float>(points.size());
    const mat4 view = glm::lookAt(centre + kToLight * 50.0f, centre, vec3(0.0f, 0.0f, 1.0f));
    vec3 lo(1e30f);
    vec3 hi(-1e30f);
    for (const vec3& p : points) {
        const vec3 q = vec3(view * vec4(p, 1.0f));
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    // Whole texels, so that the shadows' edges stay put while the camera glides.
    const float texel = std::max(hi.x - lo.x, hi.y - lo.y) / kShadowMapTexels;
    if (texel > 0.0f) {
        lo.x = std::floor(lo.x / texel) * texel;
        lo.y = std::floor(lo.y / texel) * texel;
        hi.x = lo.x + texel * kShadowMapTexels;
        hi.y = lo.y + texel * kShadowMapTexels;
    }
    // Things behind the view, towards the light, still throw shadows into it. The far side lies
    // well past the floor too: the box is fitted to a few points of the view, and floor between
    // them that fell past a tight far side counted as past the light's reach, unshadowed (the
    // shadows of posts and legs then began some way off their feet).
    light.viewProjection = glm::ortho(lo.x, hi.x, lo.y, hi.y, -hi.z - 30.0f, -lo.z + 30.0f) * view;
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
    const vec3 eye = out.view.eye;
    auto farToNear = [&eye](const MeshInstance& a, const MeshInstance& b) {
        return glm::distance(vec3(a.model[3]), eye) > glm::distance(vec3(b.model[3]), eye);
    };
    for (ModelBatch& batch : out.models) {
        const float radius = batch.model->mesh.boundingRadius;
        auto cullModels = [&](std::vector<MeshInstance>& list) {
            const std::size_t before = list.size();
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const MeshInstance& m) {
                                          return !SphereVisible(planes, vec3(m.model[3]),
                                                                radius * MaxAxisLength(m.model));
                                      }),
                       list.end());
            return before - list.size();
        };
        out.stats.culled += cullModels(batch.opaque) + cullModels(batch.transparent);
        out.shadowCasters += batch.opaque.size();
        cullModels(batch.outlines);
        out.stats.meshInstances += batch.opaque.size() + batch.transparent.size();
        std::sort(batch.transparent.begin(), batch.transparent.end(), farToNear);
    }
    for (std::size_t slot = 0; slot < kMeshKindCount; ++slot) {
        const auto kind = static_cast<engine::MeshKind>(slot);
        out.stats.culled += cullList(out.opaque[slot], slot);
        if (kind != engine::MeshKind::Plane && kind != engine::MeshKind::Quad)
            out.shadowCasters += out.opaque[slot].size();
        out.stats.culled += cullList(out.transparent[slot], slot);
        cullList(out.outlines[slot], slot);
        out.stats.meshInstances += out.opaque[slot].size() + out.transparent[slot].size();
        std::sort(out.transparent[slot].begin(), out.transparent[slot].end(), farToNear);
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
