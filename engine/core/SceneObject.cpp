/*
 * Keeps an object's links in the hierarchy, its cached world transform and its components in step
 * with the world that holds it. Setters store local values and mark the caches of the subtree
 * stale; a getter later rebuilds the one part it needs, climbing through the parents first.
 * Changes of parent, sibling order and activity ask RefusalReason before they touch anything, so a
 * refused call leaves the object as it was.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <string>

#include "engine/core/World.h"

namespace engine {

SceneObject::~SceneObject() {
    // Members are destroyed after this body, so the world still gets whole components to take out
    // of its index.
    for (const auto& c : components_) world_->UnindexByType(*c);
}

void SceneObject::Refuse(const char* what, const char* why) const {
    world_->log.Warning(what + std::string(" of ") + Path() + " refused: " + why);
}

const char* SceneObject::RefusalReason() const {
    if (IsBeingDestroyed())
        return "it is being destroyed (changes of hierarchy and activity are refused from the call of "
               "Destroy on; make them before destroying it)";
    return nullptr;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    if (const char* why = RefusalReason()) {
        Refuse(active ? "SetActive(true)" : "SetActive(false)", why);
        return;
    }
    activeSelf_ = active;
    // In any other state only the flag is stored.
    if (state_ == State::Live) world_->RefreshActivity(*this);
}

void SceneObject::UpdateMatrix() const {
    const mat4 local = TRS(localPosition_, localRotation_, localScale_);
    // The parent's getter refreshes its own matrix first, so a fresh matrix here implies fresh
    // ones on all ancestors.
    matrix_ = parent_ ? parent_->LocalToWorld() * local : local;
    dirty_ &= static_cast<std::uint8_t>(~kMatrixDirty);
}

void SceneObject::UpdateRotation() const {
    rotation_ = parent_ ? glm::normalize(parent_->Rotation() * localRotation_) : localRotation_;
    dirty_ &= static_cast<std::uint8_t>(~kRotationDirty);
}

void SceneObject::UpdateScale() const {
    // Multiplied per axis, without regard to rotation: 2 on the parent and 3 here give 6.
    scale_ = parent_ ? parent_->LossyScale() * localScale_ : localScale_;
    dirty_ &= static_cast<std::uint8_t>(~kScaleDirty);
}

void SceneObject::MarkSubtreeMoved() {
    dirty_ = kAllDirty;
    // Reading any part of a descendant clears at least the same bit, or the matrix bit for an
    // inverse, on each ancestor. A child still at kAllDirty (63) therefore has nothing fresh below
    // it and is skipped, while one whose matrix was read (62) is entered.
    for (SceneObject* child : children_)
        if (child->dirty_ != kAllDirty) child->MarkSubtreeMoved();
}

const mat4& SceneObject::WorldToLocal() const {
    if (dirty_ & kInverseDirty) {
        inverse_ = glm::inverse(LocalToWorld());
        dirty_ &= static_cast<std::uint8_t>(~kInverseDirty);
    }
    return inverse_;
}

void SceneObject::SetPosition(const vec3& p) {
    // The w of 1 lets the parent's translation count: with an unturned, unscaled parent at x = 10,
    // a world x of 12 is stored as 2.
    localPosition_ = parent_ ? vec3(parent_->WorldToLocal() * vec4(p, 1.0f)) : p;
    Moved();
}

void SceneObject::SetRotation(const quat& r) {
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * r) : glm::normalize(r);
    Moved();
}

void SceneObject::LookAt(const vec3& worldPoint, const vec3& up) {
    const vec3 d = worldPoint - Position();
    // A point almost at the object's own position gives no usable direction, so the rotation
    // stays.
    if (glm::length(d) > kEpsilon) SetRotation(LookRotation(d, up));
}

void SceneObject::Rotate(const vec3& eulerDegrees) {
    localRotation_ = glm::normalize(localRotation_ * EulerToQuat(eulerDegrees));
    Moved();
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    if (const char* why = RefusalReason()) {
        Refuse("SetParent", why);
        return;
    }
    if (parent && parent->IsBeingDestroyed()) {
        Refuse("SetParent", ("the new parent " + parent->Path() +
                             " is being destroyed (keep the object out of it, or destroy it too)")
                                .c_str());
        return;
    }
    // The walk starts at the new parent itself, so parenting an object to itself is caught too. A
    // cycle would make Root and Path run without end.
    for (SceneObject* p = parent; p; p = p->parent_)
        if (p == this) {
            Refuse("SetParent", ("the new parent " + parent->Path() + " lies under it").c_str());
            return;
        }
    // Read before the links change, since afterwards these getters would answer relative to the
    // new parent.
    const vec3 worldPos = Position();
    const quat worldRot = Rotation();
    const vec3 worldScale = LossyScale();

    // A template without a parent is kept out of the world's root list.
    const bool listed = state_ != State::Template;
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    } else if (listed) {
        world_->RemoveRoot(*this);
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    else if (listed) world_->AddRoot(*this);
    // Needed above all when keepWorld is false: nothing below would then mark the caches, which
    // still derive from the old parent.
    MarkSubtreeMoved();

    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const vec3 ps = parent_ ? parent_->LossyScale() : vec3(1.0f);
        // A world scale of 6 under a parent scale of 2 is stored as 3. An axis where the parent's
        // scale is 0 takes the world value undivided.
        SetLocalScale(vec3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x, ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                           ps.z != 0 ? worldScale.z / ps.z : worldScale.z));
    }
    if (state_ == State::Live) world_->RefreshActivity(*this);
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
    if (const char* why = RefusalReason()) {
        Refuse("SetSiblingIndex", why);
        return;
    }
    ++world_->hierarchyVersion_;
    auto& list = parent_->children_;
    list.erase(std::find(list.begin(), list.end(), this));
    // Clamped after the erase, when the list is one shorter: among 4 siblings, the huge index of
    // SetAsLastSibling becomes 3, the end.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* current = this;
    // Each step takes the first child of that name and never backtracks. An empty path answers
    // this object, and "a/" finds the same as "a".
    while (!path.empty() && current) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (auto* c : current->children_)
            if (c->name == part && !c->IsBeingDestroyed()) {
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

// Owner and type are set before the world hears of the component. The reference outlives the move
// because only the pointer changes hands.
void SceneObject::Attach(std::unique_ptr<Component> c, const ComponentType* type) {
    c->owner_ = this;
    c->type_ = type;
    Component& ref = *c;
    components_.push_back(std::move(c));
    ++world_->hierarchyVersion_;
    ++world_->componentVersion_;
    world_->ComponentAttached(ref);
}

}  // namespace engine
