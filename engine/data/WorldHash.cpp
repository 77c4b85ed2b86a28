#include "engine/data/WorldHash.h"

#include "engine/core/Math.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "engine/core/ComponentType.h"
#include "engine/core/World.h"

namespace engine {

namespace {

// FNV-1a, 64 bits: small, well known and stable across platforms. Every value goes in with a fixed
// width and every text with its length first, so that neighbouring values cannot run into each
// other ("ab","c" and "a","bc" hash apart).
class Fnv {
public:
    // Coarse: every finite float counts as its nearest multiple of kVisibleStep (HashVisibleWorld).
    explicit Fnv(bool coarse = false) : coarse_(coarse) {}
    void Bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h_ ^= p[i];
            h_ *= 0x100000001b3ull;
        }
    }
    void U32(std::uint32_t v) {
        unsigned char b[4];
        for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
        Bytes(b, sizeof b);
    }
    void Byte(unsigned char v) { Bytes(&v, 1); }
    void Text(std::string_view s) {
        U32(static_cast<std::uint32_t>(s.size()));
        Bytes(s.data(), s.size());
    }
    void Float(float f) {
        if (coarse_ && std::isfinite(f)) {
            const double steps = std::nearbyint(static_cast<double>(f) / kVisibleStep);
            // Past 2^53 steps a float has no finer values to lose; it counts whole, as below.
            if (std::fabs(steps) < 9007199254740992.0) {
                const auto q = static_cast<std::int64_t>(steps);
                Byte(kCoarse);
                U32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(q)));
                U32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(q) >> 32));
                return;
            }
        }
        if (std::isnan(f)) f = std::numeric_limits<float>::quiet_NaN();
        U32(FloatBits(f));
    }
    std::uint64_t Value() const { return h_; }

private:
    static constexpr unsigned char kCoarse = 0xc5;
    bool coarse_ = false;
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// Markers between the parts of the stream, so that an empty list and a missing one differ.
enum Marker : unsigned char { kObject = 1, kComponent, kChildrenEnd, kNull, kSet };

// The path of an object without building its text: the names from the object up to its root.
void PathOf(Fnv& h, const SceneObject* o) {
    if (!o) {
        h.Byte(kNull);
        return;
    }
    h.Byte(kSet);
    std::uint32_t depth = 0;
    for (const SceneObject* p = o; p; p = p->Parent()) {
        h.Text(p->name);
        ++depth;
    }
    h.U32(depth);
}

void ComponentOf(Fnv& h, const Component* c) {
    if (!c) {
        h.Byte(kNull);
        return;
    }
    PathOf(h, &c->Owner());
    h.Text(c->Type().name);
    // Its place on the owner tells two components of one type apart.
    std::uint32_t index = 0;
    for (const auto& other : c->Owner().Components()) {
        if (other.get() == c) break;
        ++index;
    }
    h.U32(index);
}

void Value(Fnv& h, const FieldInfo& f, const void* p);

void Fields(Fnv& h, const TypeDescription& d, void* owner, bool engineObject) {
    // The type's name, hashed before, fixes its fields and their order: their names add nothing.
    for (const auto& f : d.fields)
        Value(h, f, engineObject ? FieldAddress(f, static_cast<Object*>(owner)) : f.address(owner));
}

void Value(Fnv& h, const FieldInfo& f, const void* p) {
    h.Byte(static_cast<unsigned char>(f.kind));
    switch (f.kind) {
    case FieldKind::Bool: h.Byte(*static_cast<const bool*>(p) ? 1 : 0); return;
    case FieldKind::Int: h.U32(static_cast<std::uint32_t>(*static_cast<const int*>(p))); return;
    case FieldKind::Float: h.Float(*static_cast<const float*>(p)); return;
    case FieldKind::String: h.Text(*static_cast<const std::string*>(p)); return;
    case FieldKind::Vec2: {
        const auto& v = *static_cast<const vec2*>(p);
        h.Float(v.x);
        h.Float(v.y);
        return;
    }
    case FieldKind::Vec3: {
        const auto& v = *static_cast<const vec3*>(p);
        h.Float(v.x);
        h.Float(v.y);
        h.Float(v.z);
        return;
    }
    case FieldKind::Color: {
        const auto& v = *static_cast<const vec4*>(p);
        for (int i = 0; i < 4; ++i) h.Float(v[i]);
        return;
    }
    case FieldKind::Quat: {
        const auto& q = *static_cast<const quat*>(p);
        h.Float(q.x);
        h.Float(q.y);
        h.Float(q.z);
        h.Float(q.w);
        return;
    }
    case FieldKind::Enum: h.U32(static_cast<std::uint32_t>(f.getEnum(p))); return;
    case FieldKind::ObjectRef: PathOf(h, static_cast<const Ref<SceneObject>*>(p)->Get()); return;
    case FieldKind::ComponentRef:
        ComponentOf(h, static_cast<const Component*>(static_cast<const RefBase*>(p)->GetObject()));
        return;
    case FieldKind::AssetRef: {
        auto a = f.getAsset(p);
        if (!a) {
            h.Byte(kNull);
            return;
        }
        h.Byte(kSet);
        h.Text(a->path);
        return;
    }
    case FieldKind::CallList: {
        const auto& calls = static_cast<const CallList*>(p)->calls;
        h.U32(static_cast<std::uint32_t>(calls.size()));
        for (const auto& call : calls) {
            if (call.asset) {
                h.Byte(kSet);
                h.Text(call.asset->path);
            } else {
                h.Byte(kNull);
                PathOf(h, call.object.Get());
            }
            ComponentOf(h, call.component.Get());
            h.Text(call.method ? std::string_view(call.method->name) : std::string_view());
            h.Byte(static_cast<unsigned char>(call.arg.kind));
            switch (call.arg.kind) {
            case CallArg::Kind::None: break;
            case CallArg::Kind::Bool: h.Byte(call.arg.b ? 1 : 0); break;
            case CallArg::Kind::Int: h.U32(static_cast<std::uint32_t>(call.arg.i)); break;
            case CallArg::Kind::Float: h.Float(call.arg.f); break;
            case CallArg::Kind::String: h.Text(call.arg.s); break;
            }
        }
        return;
    }
    case FieldKind::List: {
        void* list = const_cast<void*>(p);
        const std::size_t n = f.listSize(p);
        h.U32(static_cast<std::uint32_t>(n));
        for (std::size_t i = 0; i < n; ++i) Value(h, *f.element, f.listAt(list, i));
        return;
    }
    case FieldKind::Record: Fields(h, *f.record, const_cast<void*>(p), false); return;
    }
}

// An object that is switched off: what it is and where it stands in the tree, nothing of what it holds.
void OffTree(Fnv& h, const SceneObject& o) {
    h.Byte(kObject);
    h.Text(o.name);
    h.Text(o.tag);
    h.Byte(o.ActiveSelf() ? 1 : 0);
    h.Byte(0);
    for (const auto* child : o.Children()) OffTree(h, *child);
    h.Byte(kChildrenEnd);
}

// `visibleOnly`: an object that is off counts as OffTree does (HashVisibleWorld).
void Tree(Fnv& h, const SceneObject& o, bool visibleOnly) {
    if (visibleOnly && !o.ActiveInHierarchy()) {
        OffTree(h, o);
        return;
    }
    h.Byte(kObject);
    h.Text(o.name);
    h.Text(o.tag);
    h.Byte(o.ActiveSelf() ? 1 : 0);
    h.Byte(o.ActiveInHierarchy() ? 1 : 0);
    const vec3& position = o.LocalPosition();
    const quat& rotation = o.LocalRotation();
    const vec3& scale = o.LocalScale();
    for (int i = 0; i < 3; ++i) h.Float(position[i]);
    h.Float(rotation.x);
    h.Float(rotation.y);
    h.Float(rotation.z);
    h.Float(rotation.w);
    for (int i = 0; i < 3; ++i) h.Float(scale[i]);
    for (const auto& c : o.Components()) {
        h.Byte(kComponent);
        h.Text(c->Type().name);
        h.Byte(c->IsEnabled() ? 1 : 0);
        Fields(h, c->Type().description, static_cast<Object*>(c.get()), true);
    }
    for (const auto* child : o.Children()) Tree(h, *child, visibleOnly);
    h.Byte(kChildrenEnd);
}

}  // namespace

std::uint64_t HashVisibleWorld(const World& world) {
    Fnv h(true);
    h.U32(static_cast<std::uint32_t>(world.Roots().size()));
    for (const auto* root : world.Roots()) Tree(h, *root, true);
    return h.Value();
}

std::uint64_t HashObject(const SceneObject& object) {
    Fnv h;
    Tree(h, object, false);
    return h.Value();
}

std::uint64_t HashWorld(const World& world) {
    Fnv h;
    h.U32(static_cast<std::uint32_t>(world.Roots().size()));
    for (const auto* root : world.Roots()) Tree(h, *root, false);
    return h.Value();
}

std::string HashText(std::uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace engine
