/*
 * Builds a flat grid of open and closed cells from obstacle boxes and finds paths over it. Build
 * must come first, as it sizes the cell flags and the search nodes together. FindPath moves both
 * ends onto walkable ground and tries a straight line; only if that is blocked does Search run A*
 * and leave its cells in cellPath_, which PullString then shortens by sight tests. The search
 * scratch is shared member state, so FindPath changes the grid object and calls on one grid must
 * not overlap, while the point and sight queries are const.
 */
#include "engine/nav/NavGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace engine {

namespace {

constexpr float kSqrt2 = 1.41421356237f;
// Points placed inside a cell keep this fraction of a cell from its edges, so that rounding
// never puts them in the neighbouring (perhaps closed) cell.
constexpr float kCellInset = 0.05f;

float Sq(float v) {
    return v * v;
}

float DistanceSq2D(const vec3& a, const vec3& b) {
    return Sq(a.x - b.x) + Sq(a.z - b.z);
}

} // namespace

void NavGrid::Build(const NavGridSettings& settings, const std::vector<NavBox>& obstacles) {
    settings_ = settings;
    // The lower bounds keep the divisions by cell size finite and turn a negative extent into an
    // empty one.
    settings_.cellSize = std::max(settings_.cellSize, 0.01f);
    settings_.size = glm::max(settings_.size, vec2(0.0f));
    const float cs = settings_.cellSize;
    // The small subtraction absorbs rounding: 20 m in 0.25 m cells is 80, and a quotient of
    // 80.00001 must not add an 81st column. A zero extent still gets one cell.
    width_ = std::max(1, static_cast<int>(std::ceil(settings_.size.x / cs - 1e-4f)));
    depth_ = std::max(1, static_cast<int>(std::ceil(settings_.size.y / cs - 1e-4f)));
    originX_ = settings_.center.x - settings_.size.x * 0.5f;
    originZ_ = settings_.center.z - settings_.size.y * 0.5f;
    const std::size_t n = static_cast<std::size_t>(width_) * static_cast<std::size_t>(depth_);
    open_.assign(n, 1);

    const float clearance = std::max(0.0f, settings_.agentRadius + settings_.margin);
    const float floorY = settings_.center.y;
    for (const NavBox& box : obstacles) {
        if (box.max.x < box.min.x || box.max.z < box.min.z) continue;
        if (box.max.y <= floorY + settings_.stepHeight || box.min.y >= floorY + settings_.agentHeight)
            continue;
        // Only cells touched by the box grown by the clearance are visited. With the origin at 0,
        // 0.25 m cells and a clearance of 0.55, a box from x = 2 to 3 gives columns 5 (1.45 / 0.25
        // = 5.8) to 14 (3.55 / 0.25 = 14.2).
        const int x0 = std::max(0, static_cast<int>(std::floor((box.min.x - clearance - originX_) / cs)));
        const int z0 = std::max(0, static_cast<int>(std::floor((box.min.z - clearance - originZ_) / cs)));
        const int x1 =
            std::min(width_ - 1, static_cast<int>(std::floor((box.max.x + clearance - originX_) / cs)));
        const int z1 =
            std::min(depth_ - 1, static_cast<int>(std::floor((box.max.z + clearance - originZ_) / cs)));
        for (int z = z0; z <= z1; ++z) {
            const float cz0 = CellMinZ(z);
            const float cz1 = cz0 + cs;
            // Gap between the cell's and the box's extent along z, 0 where they touch or overlap.
            // Column 5 of the example above ends at 1.5, so its gap along x is 0.5 and it closes.
            const float dz = std::max(0.0f, std::max(box.min.z - cz1, cz0 - box.max.z));
            const bool overlapZ = box.min.z < cz1 && box.max.z > cz0;
            for (int x = x0; x <= x1; ++x) {
                const float cx0 = CellMinX(x);
                const float cx1 = cx0 + cs;
                const float dx = std::max(0.0f, std::max(box.min.x - cx1, cx0 - box.max.x));
                const bool overlapX = box.min.x < cx1 && box.max.x > cx0;
                // The overlap test matters when the clearance is 0: no squared gap is below 0
                // then, yet cells under the box must still close.
                if (Sq(dx) + Sq(dz) < Sq(clearance) || (overlapX && overlapZ)) open_[Index(x, z)] = 0;
            }
        }
    }
    openCount_ = static_cast<int>(std::count(open_.begin(), open_.end(), std::uint8_t{1}));

    // Marks restart at 0 along with the stamp; the first search uses 2 and 3, so no fresh node
    // looks reached.
    nodes_.assign(n, Node{0.0f, -1, 0});
    stamp_ = 0;
}

bool NavGrid::CellOf(const vec3& p, int& x, int& z) const {
    if (open_.empty()) return false;
    const float fx = (p.x - originX_) / settings_.cellSize;
    const float fz = (p.z - originZ_) / settings_.cellSize;
    // Written as a negated conjunction so that a NaN coordinate also counts as outside. The
    // outputs are left untouched on failure.
    if (!(fx >= 0.0f && fz >= 0.0f && fx < static_cast<float>(width_) && fz < static_cast<float>(depth_)))
        return false;
    x = std::min(width_ - 1, static_cast<int>(fx));
    z = std::min(depth_ - 1, static_cast<int>(fz));
    return true;
}

// Clamps while still in float, because converting a far-off coordinate to int first could
// overflow. Needs a built grid, since a width of 0 would give clamp an upper bound below its lower
// one; NearestOpenCell ensures this by returning early when no cell is open.
void NavGrid::ClampToGrid(const vec3& p, int& x, int& z) const {
    const float fx = std::floor((p.x - originX_) / settings_.cellSize);
    const float fz = std::floor((p.z - originZ_) / settings_.cellSize);
    x = static_cast<int>(std::clamp(fx, 0.0f, static_cast<float>(width_ - 1)));
    z = static_cast<int>(std::clamp(fz, 0.0f, static_cast<float>(depth_ - 1)));
}

vec3 NavGrid::CellCenter(int x, int z) const {
    const float h = settings_.cellSize * 0.5f;
    return vec3(CellMinX(x) + h, settings_.center.y, CellMinZ(z) + h);
}

bool NavGrid::IsWalkable(const vec3& p) const {
    int x = 0;
    int z = 0;
    return CellOf(p, x, z) && open_[Index(x, z)] != 0;
}

vec3 NavGrid::NearestPointInCell(int x, int z, const vec3& p) const {
    const float cs = settings_.cellSize;
    const float inset = kCellInset * cs;
    const float x0 = CellMinX(x);
    const float z0 = CellMinZ(z);
    return vec3(std::clamp(p.x, x0 + inset, x0 + cs - inset), settings_.center.y,
                std::clamp(p.z, z0 + inset, z0 + cs - inset));
}

// Searches square rings outwards from the cell nearest to p, measuring from p itself to each
// cell's rectangle. The first open cell found need not be the nearest, as a ring's corners lie
// farther off than its sides, so the search goes on until a whole ring is too far to improve on
// the best.
bool NavGrid::NearestOpenCell(const vec3& p, int& outX, int& outZ) const {
    if (openCount_ == 0) return false;
    int bx = 0;
    int bz = 0;
    ClampToGrid(p, bx, bz);
    const float cs = settings_.cellSize;
    float best = std::numeric_limits<float>::infinity();
    auto consider = [&](int x, int z) {
        if (!IsCellOpen(x, z)) return;
        const float x0 = CellMinX(x);
        const float z0 = CellMinZ(z);
        const float dx = std::max(0.0f, std::max(x0 - p.x, p.x - (x0 + cs)));
        const float dz = std::max(0.0f, std::max(z0 - p.z, p.z - (z0 + cs)));
        const float d = Sq(dx) + Sq(dz);
        if (d < best) {
            best = d;
            outX = x;
            outZ = z;
        }
    };
    const int maxRing = std::max(width_, depth_);
    for (int k = 0; k <= maxRing; ++k) {
        // Every cell of ring k is at least k - 1 cells from the (clamped) point; the point's
        // projection onto the grid is never farther from a cell than the point itself.
        if (k > 0 && best < Sq(static_cast<float>(k - 1) * cs)) break;
        if (k == 0) {
            consider(bx, bz);
            continue;
        }
        // The two rows include the ring's corners and the two columns below leave them out, so
        // each cell is considered once. Cells off the grid fail IsCellOpen.
        for (int x = bx - k; x <= bx + k; ++x) {
            consider(x, bz - k);
            consider(x, bz + k);
        }
        for (int z = bz - k + 1; z <= bz + k - 1; ++z) {
            consider(bx - k, z);
            consider(bx + k, z);
        }
    }
    return best < std::numeric_limits<float>::infinity();
}

bool NavGrid::NearestWalkable(const vec3& p, vec3& out) const {
    if (IsWalkable(p)) {
        out = vec3(p.x, settings_.center.y, p.z);
        return true;
    }
    int x = 0;
    int z = 0;
    if (!NearestOpenCell(p, x, z)) return false;
    out = NearestPointInCell(x, z, p);
    return true;
}

// Walks the cells under the segment in order, in cell units, with t running from 0 at a to 1 at b.
// tMaxX and tMaxZ hold the t of the next column and row border, and the smaller one decides the
// step. From (0.5, 0.5) to (3.5, 1.5) columns change at t = 0.167, 0.5 and 0.833 and the row at
// 0.5, so the second step goes through a corner.
bool NavGrid::LineOfSight(const vec3& a, const vec3& b) const {
    int ix = 0;
    int iz = 0;
    int ex = 0;
    int ez = 0;
    if (!CellOf(a, ix, iz) || !CellOf(b, ex, ez)) return false;
    if (!IsCellOpen(ix, iz) || !IsCellOpen(ex, ez)) return false;
    const float cs = settings_.cellSize;
    const float u0 = (a.x - originX_) / cs;
    const float v0 = (a.z - originZ_) / cs;
    const float du = (b.x - originX_) / cs - u0;
    const float dv = (b.z - originZ_) / cs - v0;
    // Taken from the cells rather than from du and dv: a segment staying in one column gets sx = 0
    // and its du, perhaps 0, is not divided by.
    const int sx = ex > ix ? 1 : (ex < ix ? -1 : 0);
    const int sz = ez > iz ? 1 : (ez < iz ? -1 : 0);
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float tDeltaX = sx != 0 ? 1.0f / std::abs(du) : kInf;
    const float tDeltaZ = sz != 0 ? 1.0f / std::abs(dv) : kInf;
    float tMaxX = sx > 0 ? (static_cast<float>(ix + 1) - u0) / du
                         : (sx < 0 ? (u0 - static_cast<float>(ix)) / -du : kInf);
    float tMaxZ = sz > 0 ? (static_cast<float>(iz + 1) - v0) / dv
                         : (sz < 0 ? (v0 - static_cast<float>(iz)) / -dv : kInf);
    // The walk needs at most one step per column and row of difference; the bound ends the loop
    // whatever rounding does.
    int guard = std::abs(ex - ix) + std::abs(ez - iz) + 2;
    while ((ix != ex || iz != ez) && guard-- > 0) {
        bool stepX = false;
        bool stepZ = false;
        // Once in the end's column or row only the other axis may step, so rounding in t cannot
        // carry the walk past the end cell.
        if (ix == ex)
            stepZ = true;
        else if (iz == ez)
            stepX = true;
        else if (std::abs(tMaxX - tMaxZ) < 1e-6f)
            stepX = stepZ = true;
        else if (tMaxX < tMaxZ)
            stepX = true;
        else
            stepZ = true;
        if (stepX && stepZ) {
            if (!IsCellOpen(ix + sx, iz) || !IsCellOpen(ix, iz + sz)) return false;
        }
        if (stepX) {
            ix += sx;
            tMaxX += tDeltaX;
        }
        if (stepZ) {
            iz += sz;
            tMaxZ += tDeltaZ;
        }
        if (!IsCellOpen(ix, iz)) return false;
    }
    return ix == ex && iz == ez;
}

NavPathStatus NavGrid::FindPath(const vec3& from, const vec3& to, std::vector<vec3>& corners,
                                int maxExpanded) {
    // An Invalid result leaves corners empty, so a caller sees no path.
    corners.clear();
    lastExpanded_ = 0;
    vec3 start;
    if (!NearestWalkable(from, start)) return NavPathStatus::Invalid;
    if (!IsWalkable(from)) corners.push_back(start);
    vec3 goal;
    bool complete = IsWalkable(to);
    if (complete)
        goal = vec3(to.x, settings_.center.y, to.z);
    else
        NearestWalkable(to, goal);

    if (!LineOfSight(start, goal)) {
        int sx = 0;
        int sz = 0;
        int gx = 0;
        int gz = 0;
        // Both lookups succeed, since start and goal are walkable points by now.
        CellOf(start, sx, sz);
        CellOf(goal, gx, gz);
        const int goalCell = Index(gx, gz);
        // The search gets the requested point besides the goal cell, so that a path falling short
        // ends as near as possible to what was asked for, not to its walkable substitute.
        const int reached = Search(Index(sx, sz), goalCell, to, maxExpanded);
        if (reached != goalCell) {
            complete = false;
            goal = NearestPointInCell(reached % width_, reached / width_, to);
        }
        PullString(start, goal, corners);
    } else {
        corners.push_back(goal);
    }
    return complete ? NavPathStatus::Complete : NavPathStatus::Partial;
}

int NavGrid::Search(int start, int goal, const vec3& target, int maxExpanded) {
    // Each search takes an even mark for seen and the next odd one for closed, which makes all
    // older marks stale without touching the nodes. When the counter wraps to 0 the nodes are
    // wiped once, or marks of long-past searches could pass for current ones.
    stamp_ += 2;
    if (stamp_ < 2) {
        for (Node& node : nodes_)
            node.mark = 0;
        stamp_ = 2;
    }
    const std::uint32_t seen = stamp_;
    const std::uint32_t closed = stamp_ + 1;
    const float cs = settings_.cellSize;
    const int gx = goal % width_;
    const int gz = goal / width_;
    // Octile distance, stretched by a thousandth: among equal estimates the node nearer the goal
    // comes first, so the search runs straight at the goal instead of widening a front of ties
    // (paths stay within 0.1 % of the shortest).
    const float hScale = cs * 1.001f;
    // For 3 columns and 1 row in 0.25 m cells this gives 0.25025 * (3 + 0.4142), about 0.854.
    auto heuristic = [&](int x, int z) {
        const int dx = std::abs(x - gx);
        const int dz = std::abs(z - gz);
        return hScale * (static_cast<float>(std::max(dx, dz)) +
                         (kSqrt2 - 1.0f) * static_cast<float>(std::min(dx, dz)));
    };
    const float straight = cs;
    const float diagonalCost = cs * kSqrt2;

    // Buckets a 32nd of a cell wide: a pushed estimate exceeds the lowest by at most about two
    // diagonal steps (90 buckets), well inside the ring.
    const float bucketWidth = cs / 32.0f;
    if (buckets_.size() != kBuckets) buckets_.assign(kBuckets, {});
    // A search that stopped early leaves entries behind; clearing drops them but keeps the memory.
    for (auto& b : buckets_)
        b.clear();
    constexpr std::int64_t kMask = static_cast<std::int64_t>(kBuckets) - 1;
    std::int64_t lowest = static_cast<std::int64_t>(heuristic(start % width_, start / width_) / bucketWidth);
    std::size_t pending = 0;
    auto push = [&](float f, int cell) {
        std::int64_t b = static_cast<std::int64_t>(f / bucketWidth);
        // An estimate slightly below the bucket in hand is put into that bucket. Behind it, the
        // entry would come up only after the ring had gone round.
        b = std::clamp(b, lowest, lowest + kMask);
        buckets_[static_cast<std::size_t>(b & kMask)].push_back(cell);
        ++pending;
    };

    nodes_[start] = Node{0.0f, -1, seen};
    push(heuristic(start % width_, start / width_), start);
    int best = start;
    float bestDistance = DistanceSq2D(CellCenter(start % width_, start / width_), target);
    int expanded = 0;
    while (pending > 0) {
        std::vector<int>* bucket = &buckets_[static_cast<std::size_t>(lowest & kMask)];
        // Ends because pending counts every entry still queued, so some bucket holds one.
        while (bucket->empty())
            bucket = &buckets_[static_cast<std::size_t>(++lowest & kMask)];
        const int cell = bucket->back();
        bucket->pop_back();
        --pending;
        Node& current = nodes_[cell];
        // A cell whose cost improved is queued again and its older entry stays. The first one
        // popped closes it with the best cost found so far, and later ones are skipped here.
        if (current.mark == closed) continue;
        current.mark = closed;
        ++expanded;
        if (cell == goal) {
            best = goal;
            break;
        }
        // The goal test comes first, so a goal popped just past the limit still counts as reached.
        // A negative limit means none.
        if (maxExpanded >= 0 && expanded > maxExpanded) break;
        const int x = cell % width_;
        const int z = cell / width_;
        const float d = DistanceSq2D(CellCenter(x, z), target);
        if (d < bestDistance) {
            bestDistance = d;
            best = cell;
        }
        const float g = current.g;
        // Which of the four straight neighbours are open decides the diagonals (no corner is cut).
        const bool west = IsCellOpen(x - 1, z);
        const bool east = IsCellOpen(x + 1, z);
        const bool south = IsCellOpen(x, z - 1);
        const bool north = IsCellOpen(x, z + 1);
        auto relax = [&](bool passable, int nx, int nz, float cost) {
            if (!passable) return;
            const int n = Index(nx, nz);
            Node& node = nodes_[n];
            if (node.mark == closed) return;
            const float ng = g + cost;
            // Only a strictly shorter way replaces the parent, so equal routes are not queued
            // again.
            if (node.mark == seen && ng >= node.g) return;
            node = Node{ng, cell, seen};
            push(ng + heuristic(nx, nz), n);
        };
        relax(west, x - 1, z, straight);
        relax(east, x + 1, z, straight);
        relax(south, x, z - 1, straight);
        relax(north, x, z + 1, straight);
        relax(west && south && IsCellOpen(x - 1, z - 1), x - 1, z - 1, diagonalCost);
        relax(east && south && IsCellOpen(x + 1, z - 1), x + 1, z - 1, diagonalCost);
        relax(west && north && IsCellOpen(x - 1, z + 1), x - 1, z + 1, diagonalCost);
        relax(east && north && IsCellOpen(x + 1, z + 1), x + 1, z + 1, diagonalCost);
    }
    lastExpanded_ = expanded;

    cellPath_.clear();
    // The start's parent of -1 ends the walk back; the reversal puts the start first.
    for (int c = best; c >= 0; c = nodes_[c].parent)
        cellPath_.push_back(c);
    std::reverse(cellPath_.begin(), cellPath_.end());
    return best;
}

void NavGrid::PullString(const vec3& startPoint, const vec3& endPoint, std::vector<vec3>& corners) {
    // Consecutive points are always in sight of each other (a straight step stays in its row or
    // column; a diagonal one crosses only cells the search required open), so the greedy pull
    // below advances at least one point each round.
    points_.clear();
    points_.push_back(startPoint);
    // The first and last cells are left out because the exact end points stand in for their
    // centres. A path of a single cell adds nothing here and yields just the end point.
    for (std::size_t i = 1; i + 1 < cellPath_.size(); ++i)
        points_.push_back(CellCenter(cellPath_[i] % width_, cellPath_[i] / width_));
    points_.push_back(endPoint);

    const std::size_t n = points_.size();
    std::size_t i = 0;
    while (i + 1 < n) {
        std::size_t k = i + 1;
        // Stops at the first point out of sight, even if a later one would be visible again. If
        // point 0 sees 1 to 3 but not 4, and 3 sees on to the last point 5, the corners are points
        // 3 and 5.
        while (k + 1 < n && LineOfSight(points_[i], points_[k + 1]))
            ++k;
        corners.push_back(points_[k]);
        i = k;
    }
}

} // namespace engine
