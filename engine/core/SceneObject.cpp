#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (!constructing_ && !isTemplate_) world_->RefreshActivity(*this);
}

mat4 SceneObject::LocalToWorld() const {
    const mat4 local = TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->LocalToWorld() * local : local;
}

vec3 SceneObject::Position() const {
    return parent_ ? vec3(parent_->LocalToWorld() * vec4(localPosition_, 1.0f)) : localPosition_;
}

quat SceneObject::Rotation() const {
    return parent_ ? glm::normalize(parent_->Rotation() * localRotation_) : localRotation_;
}

vec3 SceneObject::LossyScale() const {
    return parent_ ? parent_->LossyScale() * localScale_ : localScale_;
}

void SceneObject::SetPosition(const vec3& p) {
    localPosition_ = parent_ ? vec3(glm::inverse(parent_->LocalToWorld()) * vec4(p, 1.0f)) : p;
}

void SceneObject::SetRotation(const quat& r) {
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * r) : glm::normalize(r);
}

void SceneObject::LookAt(const vec3& worldPoint, const vec3& up) {
    const vec3 d = worldPoint - Position();
    if (glm::length(d) > kEpsilon) SetRotation(LookRotation(d, up));
}

void SceneObject::Rotate(const vec3& eulerDegrees) {
    localRotation_ = glm::normalize(localRotation_ * EulerToQuat(eulerDegrees));
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    for (SceneObject* p = parent; p; p = p->parent_)
        if (p == this) return;  // a cycle would lose the subtree; refuse it quietly
    const vec3 worldPos = Position();
    const quat worldRot = Rotation();
    const vec3 worldScale = LossyScale();

    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    } else if (!isTemplate_) {
        world_->RemoveRoot(*this);
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    else if (!isTemplate_) world_->AddRoot(*this);

    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const vec3 ps = parent_ ? parent_->LossyScale() : vec3(1.0f);
        localScale_ = vec3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x, ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                           ps.z != 0 ? worldScale.z / ps.z : worldScale.z);
    }
    if (!constructing_ && !isTemplate_) world_->RefreshActivity(*this);
}

SceneObject* SceneObject::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

int SceneObject::SiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : world_->Roots();
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void SceneObject::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& list = parent_->children_;
    list.erase(std::find(list.begin(), list.end(), this));
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* current = this;
    while (!path.empty() && current) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (auto* c : current->children_)
            if (c->name == part && !c->destroyPending_) {
                next = c;
                break;
            }
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(current);
}

std::string SceneObject::Path() const { return parent_ ? parent_->Path() + "/" + name : name; }

SceneObject* SceneObject::Root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

bool SceneObject::IsChildOf(const SceneObject& ancestor) const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

Component& SceneObject::AddComponent(const ComponentType& type) {
    auto c = type.create();
    Component& ref = *c;
    Attach(std::move(c), &type);
    return ref;
}

void SceneObject::Attach(std::unique_ptr<Component> c, const ComponentType* type) {
    c->owner_ = this;
    c->type_ = type;
    Component& ref = *c;
    components_.push_back(std::move(c));
    world_->ComponentAttached(ref);
}

}  // namespace engine
