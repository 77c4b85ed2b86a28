#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

namespace engine {

// How a path request ended: at the destination itself, at the reachable point nearest to it, or
// not at all (there is no walkable cell).
enum class NavPathStatus : std::uint8_t { Complete, Partial, Invalid };

// The floor rectangle and the clearance the grid keeps from obstacles.
struct NavGridSettings {
    vec3 center{0.0f}; // y is the floor height
    vec2 size{10.0f};  // extent along x and z
    float cellSize = 0.25f;
    float agentRadius = 0.5f;
    float margin = 0.05f;
    // Obstacles whose top is no higher than this above the floor (a floor slab, a mat) and those
    // whose bottom is at least agentHeight above it (a beam overhead) leave the floor walkable.
    float stepHeight = 0.2f;
    float agentHeight = 2.0f;
};

// The world-space box of one obstacle.
struct NavBox {
    vec3 min{0.0f};
    vec3 max{0.0f};
};

// A flat grid of walkable cells over a floor rectangle. A cell is closed when any point of it is
// closer than agentRadius + margin (horizontally) to an obstacle box, so that every point of an
// open cell is a place an agent's centre may stand. Paths run over open cells with A*
// (8 neighbours, a diagonal step only when both cells beside it are open) and are pulled straight
// wherever a segment crosses open cells only.
//
// Everything is measured in the horizontal plane; returned points lie at the floor height.
class NavGrid {
public:
    void Build(const NavGridSettings& settings, const std::vector<NavBox>& obstacles);

    const NavGridSettings& Settings() const { return settings_; }
    int Width() const { return width_; }
    int Depth() const { return depth_; }
    float CellSize() const { return settings_.cellSize; }
    float FloorHeight() const { return settings_.center.y; }
    int OpenCellCount() const { return openCount_; }

    // Cell coordinates of a point; false when it lies outside the grid.
    bool CellOf(const vec3& p, int& x, int& z) const;
    vec3 CellCenter(int x, int z) const;
    // False outside the grid.
    bool IsCellOpen(int x, int z) const {
        return x >= 0 && z >= 0 && x < width_ && z < depth_ && open_[Index(x, z)] != 0;
    }
    // On the grid and in an open cell.
    bool IsWalkable(const vec3& p) const;

    // The walkable point nearest to p (p itself when it is walkable); false when no cell is open.
    bool NearestWalkable(const vec3& p, vec3& out) const;
    // Whether the straight segment crosses open cells only. A segment through the exact corner
    // of four cells needs both cells beside the corner open, as a diagonal step does.
    bool LineOfSight(const vec3& a, const vec3& b) const;

    // The corners of a path from `from` to `to`, without `from` itself: the last corner is `to`
    // (Complete) or the reachable point nearest to it (Partial). When `from` is not walkable the
    // path starts with the walkable point nearest to it.
    // A search may be cut short after `maxExpanded` cells (for a cheap local repair); it then
    // ends at the nearest cell it reached, as for an unreachable destination.
    NavPathStatus FindPath(const vec3& from, const vec3& to, std::vector<vec3>& corners,
                           int maxExpanded = -1);

    // Cells the last A* search expanded (0 when a straight line served).
    int LastExpandedCount() const { return lastExpanded_; }

private:
    int Index(int x, int z) const { return z * width_ + x; }
    float CellMinX(int x) const { return originX_ + static_cast<float>(x) * settings_.cellSize; }
    float CellMinZ(int z) const { return originZ_ + static_cast<float>(z) * settings_.cellSize; }
    void ClampToGrid(const vec3& p, int& x, int& z) const;
    // The point of cell (x, z), kept slightly inside its edges, nearest to p.
    vec3 NearestPointInCell(int x, int z, const vec3& p) const;
    bool NearestOpenCell(const vec3& p, int& outX, int& outZ) const;
    // A* from cell `start` towards cell `goal`; answers the cell reached (goal, or the expanded
    // cell nearest to `target` when goal cannot be reached) and fills cellPath_ start..end.
    int Search(int start, int goal, const vec3& target, int maxExpanded);
    void PullString(const vec3& startPoint, const vec3& endPoint, std::vector<vec3>& corners);

    NavGridSettings settings_;
    int width_ = 0;
    int depth_ = 0;
    float originX_ = 0.0f;
    float originZ_ = 0.0f;
    int openCount_ = 0;
    std::vector<std::uint8_t> open_;

    // Search scratch, kept between requests so that a search allocates nothing once warm. A
    // node's g and parent are valid when it carries a mark of the current search.
    // The open list: cells in buckets of nearly equal estimate. With a consistent estimate every
    // cell pushed lies within a few cells' cost above the lowest, so a small ring of buckets
    // covers them and a pop is constant time (the order inside a bucket is last in, first out).
    static constexpr std::size_t kBuckets = 256;
    std::vector<std::vector<int>> buckets_;
    struct Node {
        float g;
        int parent;
        std::uint32_t mark; // this search's seen or closed mark; anything else: not reached
    };
    std::vector<Node> nodes_;
    std::vector<int> cellPath_;
    std::vector<vec3> points_;
    std::uint32_t stamp_ = 0;
    int lastExpanded_ = 0;
};

} // namespace engine
