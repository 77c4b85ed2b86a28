#include "engine/render/ModelMesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// A shape as the builders make it: points with their true outward normals, and triangles in
// whatever order was convenient. Orient() then winds every triangle to face its normals.
struct Raw {
    std::vector<vec3> positions;
    std::vector<vec3> normals;
    std::vector<std::uint32_t> indices;

    std::uint32_t Add(const vec3& p, const vec3& n) {
        positions.push_back(p);
        const float len = glm::length(n);
        normals.push_back(len > 1e-8f ? n / len : vec3(0.0f, 1.0f, 0.0f));
        return static_cast<std::uint32_t>(positions.size() - 1);
    }
    void Tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
    // A grid of (rows + 1) x (cols + 1) points added row after row from `first`.
    void Grid(std::uint32_t first, int rows, int cols) {
        const auto stride = static_cast<std::uint32_t>(cols + 1);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const std::uint32_t i = first + static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(c);
                Tri(i, i + 1, i + stride + 1);
                Tri(i, i + stride + 1, i + stride);
            }
    }
};

// Winds each triangle counter-clockwise seen from the side its vertices' normals point to.
void Orient(Raw& raw) {
    for (std::size_t t = 0; t + 2 < raw.indices.size(); t += 3) {
        const vec3& a = raw.positions[raw.indices[t]];
        const vec3& b = raw.positions[raw.indices[t + 1]];
        const vec3& c = raw.positions[raw.indices[t + 2]];
        const vec3 face = glm::cross(b - a, c - a);
        const vec3 n = raw.normals[raw.indices[t]] + raw.normals[raw.indices[t + 1]] + raw.normals[raw.indices[t + 2]];
        if (glm::dot(face, n) < 0.0f) std::swap(raw.indices[t + 1], raw.indices[t + 2]);
    }
}

// Coordinates along one side of a box of half length h whose edges are rounded with radius b:
// the flat middle, and k steps over each rounded edge spaced so that the edge's angle grows
// evenly (each face covers half of the quarter turn).
std::vector<float> BevelCoordinates(float h, float b, int k) {
    std::vector<float> out;
    if (b <= 0.0f) return {-h, h};
    const float inner = h - b;
    for (int j = k; j >= 1; --j)
        out.push_back(-inner - b * std::tan(0.25f * kPi * static_cast<float>(j) / static_cast<float>(k)));
    out.push_back(-inner);
    out.push_back(inner);
    for (int j = 1; j <= k; ++j)
        out.push_back(inner + b * std::tan(0.25f * kPi * static_cast<float>(j) / static_cast<float>(k)));
    return out;
}

void Box(Raw& raw, const vec3& size, float bevel, bool smooth) {
    const vec3 h = size * 0.5f;
    const float b = std::clamp(bevel, 0.0f, 0.95f * std::min({h.x, h.y, h.z}));
    const int k = smooth ? 2 : 1;
    for (int axis = 0; axis < 3; ++axis) {
        const int ua = (axis + 1) % 3;
        const int va = (axis + 2) % 3;
        const std::vector<float> us = BevelCoordinates(h[ua], b, k);
        const std::vector<float> vs = BevelCoordinates(h[va], b, k);
        for (float sign : {1.0f, -1.0f}) {
            const auto first = static_cast<std::uint32_t>(raw.positions.size());
            for (float u : us)
                for (float v : vs) {
                    vec3 q(0.0f);
                    q[axis] = sign * h[axis];
                    q[ua] = u;
                    q[va] = v;
                    vec3 n(0.0f);
                    n[axis] = sign;
                    if (b > 0.0f) {
                        const vec3 inner = glm::clamp(q, -(h - vec3(b)), h - vec3(b));
                        const vec3 d = q - inner;
                        if (glm::length(d) > 1e-7f) n = glm::normalize(d);
                        q = inner + n * b;
                    }
                    raw.Add(q, n);
                }
            raw.Grid(first, static_cast<int>(us.size()) - 1, static_cast<int>(vs.size()) - 1);
        }
    }
}

// One point of a profile turned about Y: radius, height and the normal's radial and vertical
// parts. Two consecutive points in the same place with different normals make a crease.
struct ProfilePoint {
    float r, y, nr, ny;
};

// Turns a profile about Y; X and Z radii scale by `radii` (the profile is drawn at radius 1
// where radii says so; elliptical sections bend their normals to match).
void Revolve(Raw& raw, const std::vector<ProfilePoint>& profile, int segments, const vec2& radii) {
    const auto first = static_cast<std::uint32_t>(raw.positions.size());
    for (const ProfilePoint& p : profile)
        for (int s = 0; s <= segments; ++s) {
            const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const float c = std::cos(a);
            const float z = std::sin(a);
            raw.Add(vec3(p.r * c * radii.x, p.y, p.r * z * radii.y),
                    vec3(p.nr * c / radii.x, p.ny, p.nr * z / radii.y));
        }
    raw.Grid(first, static_cast<int>(profile.size()) - 1, segments);
}

// A quarter arc of the profile around (cr, cy) of radius b, from angle a0 to a1 in k steps.
void Arc(std::vector<ProfilePoint>& out, float cr, float cy, float b, float a0, float a1, int k) {
    for (int j = 0; j <= k; ++j) {
        const float a = a0 + (a1 - a0) * static_cast<float>(j) / static_cast<float>(k);
        out.push_back({cr + b * std::cos(a), cy + b * std::sin(a), std::cos(a), std::sin(a)});
    }
}

void Cylinder(Raw& raw, const vec3& size, float bevel, bool smooth, int segments) {
    const float r = 0.5f * size.x;
    const float hy = 0.5f * size.y;
    const float b = std::clamp(bevel, 0.0f, 0.95f * std::min(r, hy));
    const int k = smooth ? 3 : 1;
    std::vector<ProfilePoint> p;
    p.push_back({0.0f, -hy, 0.0f, -1.0f});
    p.push_back({r - b, -hy, 0.0f, -1.0f});
    if (b > 0.0f) {
        Arc(p, r - b, -hy + b, b, -0.5f * kPi, 0.0f, k);
        Arc(p, r - b, hy - b, b, 0.0f, 0.5f * kPi, k);
    } else {
        p.push_back({r, -hy, 1.0f, 0.0f});
        p.push_back({r, hy, 1.0f, 0.0f});
    }
    p.push_back({r - b, hy, 0.0f, 1.0f});
    p.push_back({0.0f, hy, 0.0f, 1.0f});
    Revolve(raw, p, segments, vec2(1.0f, size.x > 0.0f ? size.z / size.x : 1.0f));
}

void Cone(Raw& raw, const vec3& size, float top, int segments) {
    const float r = 0.5f * size.x;
    const float rt = r * std::clamp(top, 0.0f, 1.0f);
    const float hy = 0.5f * size.y;
    const vec2 side = glm::normalize(vec2(size.y, r - rt));
    std::vector<ProfilePoint> p;
    p.push_back({0.0f, -hy, 0.0f, -1.0f});
    p.push_back({r, -hy, 0.0f, -1.0f});
    p.push_back({r, -hy, side.x, side.y});
    p.push_back({rt, hy, side.x, side.y});
    if (rt > 0.0f) {
        p.push_back({rt, hy, 0.0f, 1.0f});
        p.push_back({0.0f, hy, 0.0f, 1.0f});
    }
    Revolve(raw, p, segments, vec2(1.0f, size.x > 0.0f ? size.z / size.x : 1.0f));
}

void Sphere(Raw& raw, const vec3& size, int segments) {
    // An even number of rings puts one on the equator, so the sphere is as wide as it is told.
    const int rings = std::max(4, (segments / 2 + 1) & ~1);
    std::vector<ProfilePoint> p;
    Arc(p, 0.0f, 0.0f, 1.0f, -0.5f * kPi, 0.5f * kPi, rings);
    // Drawn at radius 1 and height 1, then stretched: normals follow the inverse stretch.
    for (auto& q : p) {
        q.y *= 0.5f * size.y;
        q.ny /= std::max(0.5f * size.y, 1e-6f);
    }
    Revolve(raw, p, segments, vec2(0.5f * size.x, 0.5f * size.z));
}

void Capsule(Raw& raw, const vec3& size, int segments) {
    const float r = 0.5f * std::min(size.x, size.y);
    const float straight = std::max(0.0f, 0.5f * size.y - r);
    const int k = std::max(2, segments / 4);
    std::vector<ProfilePoint> p;
    Arc(p, 0.0f, -straight, r, -0.5f * kPi, 0.0f, k);
    Arc(p, 0.0f, straight, r, 0.0f, 0.5f * kPi, k);
    Revolve(raw, p, segments, vec2(1.0f, size.x > 0.0f ? size.z / size.x : 1.0f));
}

void Torus(Raw& raw, const vec3& size, float tube, int segments) {
    const float outer = 0.5f * size.x;
    const float t = std::clamp(tube > 0.0f ? tube : 0.2f * outer, 1e-3f, 0.5f * outer);
    const float major = outer - t;
    const float squashY = size.y > 0.0f ? std::min(1.0f, size.y / (2.0f * t)) : 1.0f;
    const int around = std::max(8, segments / 2);
    std::vector<ProfilePoint> p;
    for (int j = 0; j <= around; ++j) {
        const float a = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(around);
        p.push_back({major + t * std::cos(a), t * std::sin(a) * squashY, std::cos(a), std::sin(a) / squashY});
    }
    Revolve(raw, p, segments, vec2(1.0f, size.x > 0.0f ? size.z / size.x : 1.0f));
}

void Wedge(Raw& raw, const vec3& size) {
    const vec3 h = size * 0.5f;
    // Back (-Z) edge at full height, front (+Z) edge on the floor.
    const vec3 b0(-h.x, -h.y, -h.z), b1(h.x, -h.y, -h.z), b2(h.x, -h.y, h.z), b3(-h.x, -h.y, h.z);
    const vec3 t0(-h.x, h.y, -h.z), t1(h.x, h.y, -h.z);
    auto quad = [&](const vec3& a, const vec3& b, const vec3& c, const vec3& d, const vec3& n) {
        const std::uint32_t i = raw.Add(a, n);
        raw.Add(b, n);
        raw.Add(c, n);
        raw.Add(d, n);
        raw.Tri(i, i + 1, i + 2);
        raw.Tri(i, i + 2, i + 3);
    };
    auto tri = [&](const vec3& a, const vec3& b, const vec3& c, const vec3& n) {
        const std::uint32_t i = raw.Add(a, n);
        raw.Add(b, n);
        raw.Add(c, n);
        raw.Tri(i, i + 1, i + 2);
    };
    quad(b0, b1, b2, b3, vec3(0, -1, 0));
    quad(b0, b1, t1, t0, vec3(0, 0, -1));
    quad(t0, t1, b2, b3, glm::normalize(vec3(0.0f, size.z, size.y)));
    tri(b0, t0, b3, vec3(-1, 0, 0));
    tri(b1, t1, b2, vec3(1, 0, 0));
}

int DefaultSegments(PartShape shape) {
    switch (shape) {
    // Few divisions: the models are seen small, from above, and every vertex costs.
    case PartShape::Sphere: return 10;
    case PartShape::Torus: return 12;
    default: return 12;
    }
}

void UpdateBounds(ModelMesh& mesh) {
    if (mesh.vertices.empty()) return;
    mesh.boundsMin = mesh.boundsMax = mesh.vertices.front().position;
    mesh.boundingRadius = 0.0f;
    for (const ModelVertex& v : mesh.vertices) {
        mesh.boundsMin = glm::min(mesh.boundsMin, v.position);
        mesh.boundsMax = glm::max(mesh.boundsMax, v.position);
        mesh.boundingRadius = std::max(mesh.boundingRadius, glm::length(v.position));
    }
}

} // namespace

bool AddPart(ModelMesh& mesh, const ModelPart& part, std::string& error) {
    Raw raw;
    const int segments = std::clamp(part.segments > 0 ? part.segments : DefaultSegments(part.shape), 3, 64);
    const vec3 size = glm::max(part.size, vec3(1e-4f));
    switch (part.shape) {
    case PartShape::Box: Box(raw, size, part.bevel, part.smooth); break;
    case PartShape::Cylinder: Cylinder(raw, size, part.bevel, part.smooth, segments); break;
    case PartShape::Cone: Cone(raw, size, part.top, segments); break;
    case PartShape::Sphere: Sphere(raw, size, segments); break;
    case PartShape::Capsule: Capsule(raw, size, segments); break;
    case PartShape::Wedge: Wedge(raw, size); break;
    case PartShape::Torus: Torus(raw, size, part.tube, segments); break;
    }
    Orient(raw);

    const quat rotation = EulerToQuat(part.rotation);
    const vec3 pivot = part.hasPivot ? part.pivot : part.position + rotation * vec3(0.0f, 0.5f * size.y, 0.0f);
    const vec4 extra(static_cast<float>(part.slot), static_cast<float>(part.joint), pivot.y, pivot.z);
    auto place = [&](std::uint32_t i, const vec3& normal) {
        ModelVertex v;
        v.position = part.position + rotation * raw.positions[i];
        v.normal = glm::normalize(rotation * normal);
        v.extra = extra;
        return v;
    };

    const std::size_t added = part.smooth ? raw.positions.size() : raw.indices.size();
    if (mesh.vertices.size() + added > 65535u) {
        error = "the model has more than 65535 vertices";
        return false;
    }
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    if (part.smooth) {
        for (std::uint32_t i = 0; i < raw.positions.size(); ++i)
            mesh.vertices.push_back(place(i, raw.normals[i]));
        for (std::uint32_t i : raw.indices)
            mesh.indices.push_back(static_cast<std::uint16_t>(base + i));
    } else {
        // One normal per face; the corners that faces in one plane share stay shared, so that a
        // flat side is a few vertices however finely it was built (vertex work is what a
        // software renderer pays for models).
        std::map<std::tuple<float, float, float, float, float, float>, std::uint16_t> shared;
        for (std::size_t t = 0; t + 2 < raw.indices.size(); t += 3) {
            const vec3& a = raw.positions[raw.indices[t]];
            const vec3& b = raw.positions[raw.indices[t + 1]];
            const vec3& c = raw.positions[raw.indices[t + 2]];
            const vec3 face = glm::cross(b - a, c - a);
            if (glm::length(face) < 1e-10f) continue; // a crease or a pole: nothing to see
            vec3 n = glm::normalize(face);
            // Faces of one plane whose normals differ by rounding share their corners too.
            n = glm::round(n * 4096.0f) / 4096.0f;
            for (int j = 0; j < 3; ++j) {
                const std::uint32_t i = raw.indices[t + static_cast<std::size_t>(j)];
                const vec3& p = raw.positions[i];
                const auto key = std::make_tuple(p.x, p.y, p.z, n.x, n.y, n.z);
                auto [it, added] = shared.try_emplace(key, static_cast<std::uint16_t>(mesh.vertices.size()));
                if (added) {
                    if (mesh.vertices.size() >= 65535u) {
                        error = "the model has more than 65535 vertices";
                        return false;
                    }
                    mesh.vertices.push_back(place(i, n));
                }
                mesh.indices.push_back(it->second);
            }
        }
    }
    UpdateBounds(mesh);
    return true;
}

bool BuildModelMesh(const std::vector<ModelPart>& parts, ModelMesh& mesh, std::string& error) {
    mesh = ModelMesh{};
    for (const ModelPart& part : parts)
        if (!AddPart(mesh, part, error)) return false;
    UpdateBounds(mesh);
    return true;
}

} // namespace engine
