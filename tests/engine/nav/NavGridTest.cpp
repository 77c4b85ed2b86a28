/*
 * Checks the grid that NavGrid builds from a floor and a list of box obstacles: which cells stay
 * open, how paths run through them and which point stands in for a destination that cannot be
 * reached. A test builds a grid from Floor and Box, queries it, then judges the answer by separate
 * means: DistanceToBox measures clearance, Samples turns a path into closely spaced points, and
 * Reachable floods the open cells. Build has to come before the queries, and no grid is shared
 * between tests. Returned paths leave out the start point, which is why Samples and PathLength
 * take it separately.
 */
#include "engine/nav/NavGrid.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace engine;

namespace {

NavGridSettings Floor(float sizeX, float sizeZ) {
    NavGridSettings s;
    s.size = vec2(sizeX, sizeZ);
    s.cellSize = 0.25f;
    s.agentRadius = 0.5f;
    s.margin = 0.05f;
    return s;
}

// The second component of both vec2 arguments is world z, not height. The extents are half sizes:
// Box(vec2(0, 0), vec2(1, 1)) spans -1 to 1 on both axes.
NavBox Box(vec2 centerXZ, vec2 halfXZ, float minY = 0.0f, float maxY = 1.0f) {
    return {vec3(centerXZ.x - halfXZ.x, minY, centerXZ.y - halfXZ.y),
            vec3(centerXZ.x + halfXZ.x, maxY, centerXZ.y + halfXZ.y)};
}

// Horizontal distance from p to a box (0 inside).
float DistanceToBox(const vec3& p, const NavBox& b) {
    // On each axis at most one of the two differences is positive, and the 0 covers a point
    // between the faces. With a box from -1 to 1, p.x = 1.75 gives max(-2.75, 0, 0.75) = 0.75.
    const float dx = std::max({b.min.x - p.x, 0.0f, p.x - b.max.x});
    const float dz = std::max({b.min.z - p.z, 0.0f, p.z - b.max.z});
    return std::hypot(dx, dz);
}

// Every point of every segment from `from` through the corners, every `step` metres.
std::vector<vec3> Samples(const vec3& from, const std::vector<vec3>& corners, float step = 0.02f) {
    std::vector<vec3> out;
    vec3 a = from;
    for (const vec3& b : corners) {
        const float length = glm::distance(vec2(a.x, a.z), vec2(b.x, b.z));
        // Rounding up keeps the spacing at or below step. The minimum of 1 keeps the division
        // below defined when two corners coincide.
        const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
        // Counting up to and including n yields both ends, so an inner corner appears twice, which
        // does no harm to checks made point by point.
        for (int i = 0; i <= n; ++i)
            out.push_back(glm::mix(a, b, static_cast<float>(i) / static_cast<float>(n)));
        a = b;
    }
    return out;
}

float PathLength(const vec3& from, const std::vector<vec3>& corners) {
    float length = 0.0f;
    vec3 a = from;
    for (const vec3& b : corners) {
        length += glm::distance(vec2(a.x, a.z), vec2(b.x, b.z));
        a = b;
    }
    return length;
}

// The cells reachable from a cell under the grid's own rule: 8 neighbours, a diagonal only
// when both cells beside it are open. Independent of the grid's search, to check it.
std::vector<std::pair<int, int>> Reachable(const NavGrid& grid, int x0, int z0) {
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(grid.Width() * grid.Depth()), 0);
    std::deque<std::pair<int, int>> queue{{x0, z0}};
    std::vector<std::pair<int, int>> out;
    // The start cell is taken as open without a check, so the caller has to pass one that is open
    // and inside the grid.
    seen[static_cast<std::size_t>(z0 * grid.Width() + x0)] = 1;
    while (!queue.empty()) {
        auto [x, z] = queue.front();
        queue.pop_front();
        out.push_back({x, z});
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx;
                const int nz = z + dz;
                // Cells on the border ask about neighbours at -1 or Width(), so IsCellOpen has to
                // answer false outside the grid. That answer also keeps the index into seen within
                // range.
                if ((dx == 0 && dz == 0) || !grid.IsCellOpen(nx, nz)) continue;
                if (dx != 0 && dz != 0 && (!grid.IsCellOpen(x + dx, z) || !grid.IsCellOpen(x, z + dz)))
                    continue;
                auto& s = seen[static_cast<std::size_t>(nz * grid.Width() + nx)];
                if (s) continue;
                // Marked when queued rather than when taken out, so a cell next to several flooded
                // cells enters the queue once.
                s = 1;
                queue.push_back({nx, nz});
            }
    }
    return out;
}

} // namespace

TEST(NavGrid, OpenCellsKeepClearanceAndFarCellsStayOpen) {
    NavGrid grid;
    const NavBox box = Box(vec2(0.3f, -0.6f), vec2(1.0f, 0.7f));
    grid.Build(Floor(10, 10), {box});
    // Agent radius plus margin from Floor, 0.5 + 0.05.
    const float clearance = 0.55f;
    const float cs = grid.CellSize();
    int open = 0;
    for (int z = 0; z < grid.Depth(); ++z)
        for (int x = 0; x < grid.Width(); ++x) {
            const vec3 c = grid.CellCenter(x, z);
            if (grid.IsCellOpen(x, z)) {
                ++open;
                // Every point of an open cell (its corners are the worst) keeps the clearance.
                for (float ox : {-0.5f, 0.5f})
                    for (float oz : {-0.5f, 0.5f})
                        EXPECT_GE(DistanceToBox(c + vec3(ox * cs, 0, oz * cs), box), clearance - 1e-4f)
                            << "cell " << x << "," << z;
            } else {
                // Closing is no wider than one cell beyond the clearance.
                EXPECT_LT(DistanceToBox(c, box), clearance + cs) << "cell " << x << "," << z;
            }
        }
    EXPECT_EQ(open, grid.OpenCellCount());
    // Makes sure that the box closed something; otherwise the branch for closed cells would have
    // checked nothing.
    EXPECT_LT(open, grid.Width() * grid.Depth());
}

// Floor sets no heights, so the expected results rest on the default step and agent heights: a top
// at 0.15 must still be stepped over, an underside at 2.5 must clear the head and one at 1.5 must
// not.
TEST(NavGrid, OnlyObstaclesAtAgentHeightCloseCells) {
    struct Case {
        const char* what;
        float minY, maxY;
        bool closes;
    };
    const Case cases[] = {
        {"a machine standing on the floor", 0.0f, 1.5f, true},
        {"a floor slab under the floor", -0.5f, 0.0f, false},
        {"a mat lower than a step", 0.0f, 0.15f, false},
        {"a beam above head height", 2.5f, 3.0f, false},
        {"a beam hanging into head height", 1.5f, 3.0f, true},
    };
    for (const Case& c : cases) {
        NavGrid grid;
        grid.Build(Floor(6, 6), {Box(vec2(0, 0), vec2(1, 1), c.minY, c.maxY)});
        EXPECT_EQ(!grid.IsWalkable(vec3(0, 0, 0)), c.closes) << c.what;
        // The point is 1.5 m past the box's faces on both axes, well beyond the 0.55 m clearance,
        // so it has to be open whether or not the box counts.
        EXPECT_TRUE(grid.IsWalkable(vec3(2.5f, 0, 2.5f))) << c.what;
    }
}

TEST(NavGrid, PathAroundBoxStaysOnOpenCellsAndIsPulledStraight) {
    NavGrid grid;
    const NavBox box = Box(vec2(0, 0), vec2(1, 1));
    grid.Build(Floor(12, 12), {box});
    // The direct line between these points runs through the box, which forces a detour.
    const vec3 from(-4, 0, 0.1f);
    const vec3 to(4, 0, -0.1f);
    std::vector<vec3> corners;
    ASSERT_EQ(grid.FindPath(from, to, corners), NavPathStatus::Complete);
    ASSERT_FALSE(corners.empty());
    EXPECT_NEAR(corners.back().x, to.x, 1e-5f);
    EXPECT_NEAR(corners.back().z, to.z, 1e-5f);
    // Samples lie at most 2 cm apart against cells of 25 cm, so a segment that cuts across a
    // closed area shows up even when its corners are fine.
    for (const vec3& p : Samples(from, corners)) {
        EXPECT_TRUE(grid.IsWalkable(p)) << p.x << "," << p.z;
        EXPECT_GE(DistanceToBox(p, box), 0.55f - 1e-4f);
    }
    // Straight lines between the corners, not a staircase of cells: the shortest way round the
    // closed square (half-width 1.75) is two tangents and one side, 2 * 2.85 + 3.5 = 9.2 m.
    EXPECT_LE(corners.size(), 4u);
    const float length = PathLength(from, corners);
    // The direct line is already slightly over 8.0 m. The upper bound, 9.2 * 1.08 = 9.94 m, leaves
    // room for corners that stand a little off the closed square.
    EXPECT_GT(length, 8.0f);
    EXPECT_LT(length, 9.2f * 1.08f);
}

TEST(NavGrid, OpenFloorGivesTheStraightLine) {
    NavGrid grid;
    grid.Build(Floor(12, 12), {Box(vec2(0, 4), vec2(1, 1))});
    std::vector<vec3> corners;
    ASSERT_EQ(grid.FindPath(vec3(-5, 0, -3), vec3(5, 0, -2), corners), NavPathStatus::Complete);
    // The single corner is the destination itself, as the start is not part of the result.
    ASSERT_EQ(corners.size(), 1u);
    EXPECT_EQ(grid.LastExpandedCount(), 0) << "a clear line needs no search";
}

TEST(NavGrid, DiagonalsNeverSqueezeBetweenTwoCornerTouchingObstacles) {
    // Two boxes whose closed areas meet only corner to corner: the path may not slip through
    // the corner between them.
    NavGrid grid;
    NavGridSettings s = Floor(12, 12);
    s.agentRadius = 0.0f;
    s.margin = 0.0f;
    s.cellSize = 1.0f;
    // With 1 m cells and no clearance each box fills exactly one cell: x and z from -1 to 0, and
    // from 0 to 1. They meet at the origin, and the cells beside them must stay open although they
    // touch the boxes.
    grid.Build(s, {Box(vec2(-0.5f, -0.5f), vec2(0.5f, 0.5f)), Box(vec2(0.5f, 0.5f), vec2(0.5f, 0.5f))});
    // This line passes exactly through the shared corner at the origin; the next one runs along a
    // column of open cells beside a box.
    EXPECT_FALSE(grid.LineOfSight(vec3(-0.5f, 0, 0.5f), vec3(0.5f, 0, -0.5f)));
    EXPECT_TRUE(grid.LineOfSight(vec3(-0.5f, 0, 0.5f), vec3(-0.5f, 0, 3.5f)));
    std::vector<vec3> corners;
    const vec3 from(-0.5f, 0, 0.5f);
    ASSERT_EQ(grid.FindPath(from, vec3(0.5f, 0, -0.5f), corners), NavPathStatus::Complete);
    // Round either box: at least 4 m instead of the 1.41 m through the pinch.
    EXPECT_GT(PathLength(from, corners), 3.9f);
    for (const vec3& p : Samples(from, corners))
        EXPECT_TRUE(grid.IsWalkable(p)) << p.x << "," << p.z;
}

TEST(NavGrid, UnreachableDestinationGivesTheNearestReachablePoint) {
    // A pen of four walls on the right; the agent starts outside it.
    const std::vector<NavBox> pen = {Box(vec2(3, -2), vec2(2, 0.2f)), Box(vec2(3, 2), vec2(2, 0.2f)),
                                     Box(vec2(1, 0), vec2(0.2f, 2)), Box(vec2(5, 0), vec2(0.2f, 2))};
    struct Case {
        const char* what;
        vec3 destination;
    };
    const Case cases[] = {
        {"inside a closed pen", vec3(3.0f, 0, 0.7f)},
        {"inside an obstacle", vec3(1.0f, 0, -1.0f)},
        {"off the floor", vec3(-20.0f, 0, 3.0f)},
    };
    for (const Case& c : cases) {
        NavGrid grid;
        grid.Build(Floor(14, 10), pen);
        const vec3 from(-5, 0, 0);
        std::vector<vec3> corners;
        ASSERT_EQ(grid.FindPath(from, c.destination, corners), NavPathStatus::Partial) << c.what;
        // With a Partial result the last corner is the substitute end point, not the requested
        // destination.
        const vec3 end = corners.back();
        int ex = 0;
        int ez = 0;
        ASSERT_TRUE(grid.CellOf(end, ex, ez)) << c.what;
        // The nearest of all the cells the start can reach, found by flooding the grid.
        int sx = 0;
        int sz = 0;
        ASSERT_TRUE(grid.CellOf(from, sx, sz));
        float best = std::numeric_limits<float>::infinity();
        bool endReachable = false;
        for (auto [x, z] : Reachable(grid, sx, sz)) {
            best = std::min(best, glm::distance(vec2(grid.CellCenter(x, z).x, grid.CellCenter(x, z).z),
                                                vec2(c.destination.x, c.destination.z)));
            endReachable = endReachable || (x == ex && z == ez);
        }
        EXPECT_TRUE(endReachable) << c.what;
        const float endDistance = glm::distance(vec2(end.x, end.z), vec2(c.destination.x, c.destination.z));
        EXPECT_LE(endDistance, best + 1e-4f) << c.what;
        // Distances in best are taken to cell centres, but the path may end elsewhere in a cell.
        // That gains at most half a cell diagonal, 0.177 m, which is less than the 0.25 m allowed
        // here.
        EXPECT_GT(endDistance, best - grid.CellSize()) << c.what;
        for (const vec3& p : Samples(from, corners))
            EXPECT_TRUE(grid.IsWalkable(p)) << c.what;
    }
}

TEST(NavGrid, NearestWalkableIsTheClosestOpenPoint) {
    NavGrid grid;
    grid.Build(Floor(10, 10), {Box(vec2(0, 0), vec2(1.5f, 0.8f)), Box(vec2(2.6f, 0.5f), vec2(0.5f, 2))});
    const float cs = grid.CellSize();
    // The points lie in the first box, in the second, in the 0.6 m gap between them, which is too
    // narrow for 0.55 m on both sides, and past the floor's edge.
    for (const vec3& p : {vec3(0.2f, 0, 0.1f), vec3(2.4f, 0, 1.9f), vec3(1.7f, 0, -0.2f), vec3(0, 0, 9)}) {
        vec3 q;
        ASSERT_TRUE(grid.NearestWalkable(p, q));
        EXPECT_TRUE(grid.IsWalkable(q));
        // No open cell lies nearer than the one chosen (up to the inset kept from its edge).
        float best = std::numeric_limits<float>::infinity();
        for (int z = 0; z < grid.Depth(); ++z)
            for (int x = 0; x < grid.Width(); ++x) {
                if (!grid.IsCellOpen(x, z)) continue;
                const vec3 c = grid.CellCenter(x, z);
                // Distance to the cell's square rather than its centre, and 0 within its span:
                // with cs = 0.25, a centre 0.5 m away along x leaves 0.5 - 0.125 = 0.375.
                const float dx = std::max(0.0f, std::abs(p.x - c.x) - cs * 0.5f);
                const float dz = std::max(0.0f, std::abs(p.z - c.z) - cs * 0.5f);
                best = std::min(best, std::hypot(dx, dz));
            }
        EXPECT_LE(glm::distance(vec2(p.x, p.z), vec2(q.x, q.z)), best + 0.1f * cs) << p.x << "," << p.z;
    }
    vec3 same;
    ASSERT_TRUE(grid.NearestWalkable(vec3(-4, 0, -4), same));
    // Compared exactly, so the point may not be snapped to a cell centre.
    EXPECT_EQ(same, vec3(-4, 0, -4)) << "a walkable point stays where it is";
}

TEST(NavGrid, AFloorWithoutOpenCellsGivesNoPath) {
    NavGrid grid;
    grid.Build(Floor(2, 2), {Box(vec2(0, 0), vec2(2, 2))});
    EXPECT_EQ(grid.OpenCellCount(), 0);
    // Filled beforehand to show that a failed search empties the caller's vector instead of
    // leaving old corners in it.
    std::vector<vec3> corners{vec3(1.0f)};
    EXPECT_EQ(grid.FindPath(vec3(0), vec3(0.5f, 0, 0.5f), corners), NavPathStatus::Invalid);
    EXPECT_TRUE(corners.empty());
    vec3 q;
    EXPECT_FALSE(grid.NearestWalkable(vec3(0), q));
}
