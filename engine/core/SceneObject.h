#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class World;

// An object of a scene: a transform in a hierarchy, an active flag, a tag and its components.
//
// The fields lie by how often the frame touches them (see the data at the end): what a position
// write and the world's walks read fills the object's first cache line, so the object is aligned
// to one; the names come last.
class alignas(64) SceneObject : public Object {
public:
    ~SceneObject() override;

    World& GetWorld() const { return *world_; }

    // --- activity
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Refused, with a warning, once the object is being destroyed.
    void SetActive(bool active);
    bool IsTemplate() const { return state_ == State::Template; }
    // From the call of Destroy (without delay; or once its delay is over) until it is freed in
    // step 10 of that frame. Nothing of the object runs in that time but its OnDeactivate and
    // OnDestroy, and it refuses changes of hierarchy and activity.
    bool IsBeingDestroyed() const { return state_ >= State::Dying; }
    bool CompareTag(std::string_view t) const { return tag == t; }

    // --- transform: local values are stored; world values are derived through the parents and
    // cached until this object or one of its parents moves, so reading an unmoved object's world
    // transform is a load.
    const vec3& LocalPosition() const { return localPosition_; }
    const quat& LocalRotation() const { return localRotation_; }
    const vec3& LocalScale() const { return localScale_; }
    void SetLocalPosition(const vec3& p) {
        localPosition_ = p;
        Moved();
    }
    void SetLocalRotation(const quat& r) {
        localRotation_ = glm::normalize(r);
        Moved();
    }
    void SetLocalScale(const vec3& s) {
        localScale_ = s;
        Moved();
    }
    vec3 LocalEulerAngles() const { return QuatToEuler(localRotation_); }
    void SetLocalEulerAngles(const vec3& e) {
        localRotation_ = EulerToQuat(e);
        Moved();
    }

    vec3 Position() const { return vec3(LocalToWorld()[3]); }
    quat Rotation() const {
        if (dirty_ & kRotationDirty) UpdateRotation();
        return rotation_;
    }
    vec3 EulerAngles() const { return QuatToEuler(Rotation()); }
    vec3 LossyScale() const {
        if (dirty_ & kScaleDirty) UpdateScale();
        return scale_;
    }
    void SetPosition(const vec3& p);
    void SetRotation(const quat& r);
    void SetEulerAngles(const vec3& e) { SetRotation(EulerToQuat(e)); }
    void SetPositionAndRotation(const vec3& p, const quat& r) {
        SetPosition(p);
        SetRotation(r);
    }

    // Hints for passes that walk many objects: ask for the memory that reading the world
    // transform, or the activity and the components, touches, some objects ahead of use.
    void PrefetchTransform() const {
        Prefetch(this);
        Prefetch(&localRotation_);
        Prefetch(&matrix_);
        Prefetch(&rotation_);
    }
    void PrefetchComponents() const {
        Prefetch(this);
        Prefetch(&components_);
    }

    const mat4& LocalToWorld() const {
        if (dirty_ & kMatrixDirty) UpdateMatrix();
        return matrix_;
    }

    // Change marks for the engine's passes that keep their own copy of world transforms (the
    // physics broad phase, the layout of world-space labels): each pass owns one mark, set on an
    // object whenever its world transform may have changed (a move of it or of a parent, a new
    // parent, its creation) and cleared when the pass takes it. Taking it hands back the world
    // matrix, read in the same call, because the marks spread down a subtree only as far as the
    // objects read since the last move: a mark taken without a read would miss the next move.
    enum class MoveMark : std::uint8_t { Physics = 16, Layout = 32 };
    // The world matrix if it may have changed since this mark was last taken; null if it did not.
    const mat4* TakeMoved(MoveMark mark) const {
        const auto bit = static_cast<std::uint8_t>(mark);
        if (!(dirty_ & bit)) return nullptr;
        dirty_ &= static_cast<std::uint8_t>(~bit);
        return &LocalToWorld();
    }
    const mat4& WorldToLocal() const;
    vec3 TransformPoint(const vec3& local) const { return vec3(LocalToWorld() * vec4(local, 1)); }
    vec3 InverseTransformPoint(const vec3& world) const { return vec3(WorldToLocal() * vec4(world, 1)); }
    vec3 TransformDirection(const vec3& d) const { return Rotation() * d; }
    vec3 Forward() const { return Rotation() * vec3(0, 0, 1); }
    vec3 Right() const { return Rotation() * vec3(1, 0, 0); }
    vec3 Up() const { return Rotation() * vec3(0, 1, 0); }
    void LookAt(const vec3& worldPoint, const vec3& up = vec3(0, 1, 0));
    void Translate(const vec3& worldDelta) { SetPosition(Position() + worldDelta); }
    void Rotate(const vec3& eulerDegrees);  // about the local axes

    // --- hierarchy
    SceneObject* Parent() const { return parent_; }
    // Re-parenting keeps the world position, rotation and scale unless keepWorld is false.
    // Refused, with a warning, when this object or the new parent is being destroyed, or when
    // the new parent lies under this object.
    void SetParent(SceneObject* parent, bool keepWorld = true);
    int ChildCount() const { return static_cast<int>(children_.size()); }
    // Null past the end, never a crash.
    SceneObject* GetChild(int index) const;
    const std::vector<SceneObject*>& Children() const { return children_; }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    // A descendant by a path of names separated by '/'.
    SceneObject* Find(std::string_view path) const;
    std::string Path() const;
    SceneObject* Root();
    bool IsChildOf(const SceneObject& ancestor) const;

    // --- components
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c), &TypeOf<T>());
        return ref;
    }
    Component& AddComponent(const ComponentType& type);
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (c->stage_ != Component::Stage::Destroyed && IsA<T>(*c)) return As<T>(*c);
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (c->stage_ != Component::Stage::Destroyed && IsA<T>(*c)) out.push_back(As<T>(*c));
    }
    // This object first, then its children depth-first; inactive children only if asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (auto* t = GetComponent<T>()) return t;
        for (auto* child : children_) {
            if (!includeInactive && !child->ActiveInHierarchy() && !IsTemplate()) continue;
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        GetComponents<T>(out);
        for (auto* child : children_) {
            if (!includeInactive && !child->ActiveInHierarchy() && !IsTemplate()) continue;
            child->GetComponentsInChildren<T>(out, includeInactive);
        }
    }
    // This object first, then the nearest parent.
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }

private:
    friend class World;
    explicit SceneObject(World& world) : world_(&world) {}
    // Whether a component is a T. A component's registered type stands for its class, so the
    // answer is the same for every component of that type: the look-ups above ask the runtime
    // once per type (a dynamic_cast compares class names along the hierarchy) and keep the
    // answers in a few slots per T and thread. (Not through the type registry, which a loader
    // may be filling on another thread.)
    template <class T>
    static bool IsA(const Component& c) {
        const ComponentType* type = &c.Type();
        struct Slot {
            const ComponentType* type = nullptr;
            bool isA = false;
        };
        constexpr std::uintptr_t kSlots = 16;
        thread_local Slot slots[kSlots];
        const auto bits = reinterpret_cast<std::uintptr_t>(type);
        Slot& slot = slots[((bits >> 4) ^ (bits >> 8)) % kSlots];
        if (slot.type != type) {
            slot.type = type;
            slot.isA = dynamic_cast<const T*>(&c) != nullptr;
        }
        return slot.isA;
    }
    template <class T>
    static T* As(Component& c) {
        if constexpr (requires(Component* p) { static_cast<T*>(p); })
            return static_cast<T*>(&c);
        else
            return dynamic_cast<T*>(&c);
    }
    static void Prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(p);
#else
        (void)p;
#endif
    }
    void Attach(std::unique_ptr<Component> c, const ComponentType* type);
    // Why a change of hierarchy or activity is refused now (null: it is allowed).
    const char* RefusalReason() const;
    void Refuse(const char* what, const char* why) const;

    // The world transform is cached in parts, each brought up to date when read, from the local
    // values and the parent's same part: the matrix, the rotation, the scale, the inverse matrix.
    // A part out of date on an object is out of date on its whole subtree too, so marking a move
    // stops at the first object already marked. The move marks (above) ride in the same byte.
    enum : std::uint8_t {
        kMatrixDirty = 1,
        kRotationDirty = 2,
        kScaleDirty = 4,
        kInverseDirty = 8,
        kAllDirty = 15 | static_cast<std::uint8_t>(MoveMark::Physics) | static_cast<std::uint8_t>(MoveMark::Layout),
    };
    void UpdateMatrix() const;
    void UpdateRotation() const;
    void UpdateScale() const;
    void Moved() {
        if (dirty_ != kAllDirty) MarkSubtreeMoved();
    }
    void MarkSubtreeMoved();

    // Where an object is in its life: being built (by a loader or a copy; no hook runs yet),
    // alive, a template (data, never alive), dying (Destroy was called; its hooks run in step 10),
    // dead (its hooks ran; it is freed at the end of the destruction pass).
    enum class State : std::uint8_t { Constructing, Live, Template, Dying, Dead };
    bool IsAlive() const { return state_ == State::Live || state_ == State::Dying; }

    // The first cache line (after the table of virtual functions and the handle's anchor): what
    // a write of the local position reads and writes (the parent, the position, the dirty marks,
    // the children the marks spread to) and what the activity and destruction walks read first.
    // A pass that writes many objects fetches this one line ahead: the object's own address.
    SceneObject* parent_ = nullptr;
    vec3 localPosition_{0.0f};
    mutable std::uint8_t dirty_ = kAllDirty;
    State state_ = State::Live;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    std::vector<SceneObject*> children_;
    // The second: the rest of the local transform, the components, the world.
    quat localRotation_ = kIdentityRotation;
    vec3 localScale_{1.0f};
    std::uint32_t worldIndex_ = 0;
    std::vector<std::unique_ptr<Component>> components_;
    World* world_;

public:
    // The third: the names, which no per-frame pass reads.
    std::string name;
    std::string tag = "Untagged";

private:
    // Then the cached world transform, read when something asks for world values.
    mutable mat4 matrix_{1.0f};
    mutable quat rotation_ = kIdentityRotation;
    mutable vec3 scale_{1.0f};
    bool survivesLoads_ = false;
    mutable mat4 inverse_{1.0f};
};

}  // namespace engine
