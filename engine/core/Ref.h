#pragma once

#include <cstdint>
#include <type_traits>

namespace engine {

class Object;

// The shared tombstone of one engine object. The object holds one reference while it lives
// and clears `target` when it is freed; every handle holds one more. A handle therefore never
// dangles: once the target is gone it reads null, whoever still holds it. `dying` is set from
// the call of Destroy until the object is freed (in step 10 of the frame): the engine's own
// passes (tweens, routines) read it to leave a doomed object's work undone.
struct Anchor {
    Object* target = nullptr;
    std::uint32_t refs = 0;
    bool dying = false;
};

// Base of everything a handle can point at: scene objects, components and data assets.
class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    Anchor* GetAnchor() const { return anchor_; }

private:
    Anchor* anchor_;
};

class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const Object* o) : anchor_(o ? o->GetAnchor() : nullptr) { Retain(); }
    RefBase(const RefBase& other) : anchor_(other.anchor_) { Retain(); }
    RefBase(RefBase&& other) noexcept : anchor_(other.anchor_) { other.anchor_ = nullptr; }
    RefBase& operator=(const RefBase& other) {
        if (anchor_ != other.anchor_) {
            Release();
            anchor_ = other.anchor_;
            Retain();
        }
        return *this;
    }
    RefBase& operator=(RefBase&& other) noexcept {
        if (this != &other) {
            Release();
            anchor_ = other.anchor_;
            other.anchor_ = nullptr;
        }
        return *this;
    }
    ~RefBase() { Release(); }

    Object* GetObject() const { return anchor_ ? anchor_->target : nullptr; }
    // The target unless it is freed or being destroyed (Destroy was called on it this frame).
    Object* LiveObject() const { return anchor_ && !anchor_->dying ? anchor_->target : nullptr; }
    explicit operator bool() const { return GetObject() != nullptr; }
    // True when the handle was set to something, alive or not.
    bool IsAssigned() const { return anchor_ != nullptr; }
    void Reset() {
        Release();
        anchor_ = nullptr;
    }
    void SetObject(const Object* o) { *this = RefBase(o); }
    const Anchor* GetAnchor() const { return anchor_; }

    friend bool operator==(const RefBase& a, const RefBase& b) { return a.GetObject() == b.GetObject(); }

private:
    void Retain() {
        if (anchor_) ++anchor_->refs;
    }
// g++ 12 warns that two handles to one anchor may read it after the first released it; it cannot
// see that each handle holds a count of its own, so the anchor outlives all but the last.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    void Release() {
        if (anchor_ && --anchor_->refs == 0) delete anchor_;
    }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

    Anchor* anchor_ = nullptr;
};

// A weak handle to an engine object of type T. It tests false, and Get() answers null, once the
// object has been destroyed.
template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* p) : RefBase(static_cast<const Object*>(p)) {}
    Ref(const T& p) : RefBase(static_cast<const Object*>(&p)) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : RefBase(other) {}

    T* Get() const { return static_cast<T*>(GetObject()); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
};

}  // namespace engine
