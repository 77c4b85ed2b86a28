/*
 * Sorts boxes into floor-plane buckets by counting how many land in each and then placing copies
 * there. Add only gathers boxes; Build derives the table, the reach and the places from them, so
 * queries miss a box until it has run. A new cell size also needs a Build before the next query,
 * because queries turn coordinates into cells with the current size.
 */
#include "engine/physics/CellGrid.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

bool Finite(const vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

void CellGrid::SetCellSize(float metres) {
    if (!(metres > 0.0f) || !std::isfinite(metres)) return;
    cellSize_ = metres;
    invCellSize_ = 1.0f / metres;
}

void CellGrid::Clear() {
    boxes_.clear();
    filed_.clear();
    large_.clear();
    starts_.clear();
    reach_ = vec2(0.0f);
    multiCell_ = false;
}

void CellGrid::Add(const vec3& min, const vec3& max, int slot, std::uint32_t id) {
    if (!Finite(min) || !Finite(max)) return;
    boxes_.push_back({vec2(min.x, min.z), vec2(max.x, max.z), slot, id, 0});
}

bool CellGrid::Footprint(const Entry& e, int& x0, int& z0, int& x1, int& z1) const {
    if (e.max.x - e.min.x <= cellSize_ && e.max.y - e.min.y <= cellSize_) {
        // With 4 m cells, a box from 3 to 5 on X has its centre at 4 and goes in cell 1 alone,
        // though it also touches cell 0; the reach makes up for that.
        x0 = x1 = CellOf(0.5f * (e.min.x + e.max.x), invCellSize_);
        z0 = z1 = CellOf(0.5f * (e.min.y + e.max.y), invCellSize_);
        return true;
    }
    Cells(e.min, e.max, x0, z0, x1, z1);
    return (static_cast<long long>(x1) - x0 + 1) * (static_cast<long long>(z1) - z0 + 1) <= kMaxCellsPerEntry;
}

void CellGrid::Build() {
    filed_.clear();
    large_.clear();
    reach_ = vec2(0.0f);
    // The table's rectangle: about one bucket per box keeps runs short without a large empty
    // table; the rows cover the boxes' extent along Z where they can.
    int ex0 = 0, ez0 = 0, ex1 = -1, ez1 = -1;
    std::size_t copies = 0;
    for (const Entry& e : boxes_) {
        int x0, z0, x1, z1;
        if (!Footprint(e, x0, z0, x1, z1)) continue;
        if (x1 == x0 && z1 == z0 && e.max.x - e.min.x <= cellSize_ && e.max.y - e.min.y <= cellSize_)
            reach_ = glm::max(reach_, 0.5f * (e.max - e.min));
        copies += static_cast<std::size_t>(x1 - x0 + 1) * static_cast<std::size_t>(z1 - z0 + 1);
        if (ex1 < ex0) {
            ex0 = x0, ez0 = z0, ex1 = x1, ez1 = z1;
            continue;
        }
        ex0 = std::min(ex0, x0), ez0 = std::min(ez0, z0), ex1 = std::max(ex1, x1), ez1 = std::max(ez1, z1);
    }
    // For 100 copies this stops at 7 bits, 128 buckets; a depth of 10 rows then takes 4 bits,
    // which leaves 3 bits for 8 columns.
    int bucketBits = 4;
    while ((std::size_t(1) << bucketBits) < copies && bucketBits < 30)
        ++bucketBits;
    const long long depth = ex1 >= ex0 ? static_cast<long long>(ez1) - ez0 + 1 : 1;
    rowBits_ = 0;
    while (rowBits_ < bucketBits && (1ll << rowBits_) < depth)
        ++rowBits_;
    originX_ = ex0;
    originZ_ = ez0;
    rowMask_ = (1u << rowBits_) - 1u;
    columnMask_ = (1u << (bucketBits - rowBits_)) - 1u;
    const std::size_t buckets = std::size_t(1) << bucketBits;
    starts_.assign(buckets + 1, 0);

    // Count, then place.
    for (const Entry& e : boxes_) {
        int x0, z0, x1, z1;
        if (!Footprint(e, x0, z0, x1, z1)) {
            large_.push_back(e);
            continue;
        }
        // Each count goes one slot up, so the running sum below turns it into a start: buckets
        // holding 2, 0 and 3 give 0, 2, 2, 5.
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z)
                ++starts_[Bucket(x, z) + 1];
    }
    for (std::size_t b = 1; b <= buckets; ++b)
        starts_[b] += starts_[b - 1];
    filed_.resize(copies);
    // Placing advances these copies, while starts_ must keep the bounds queries read.
    cursor_.assign(starts_.begin(), starts_.end() - 1);
    for (const Entry& e : boxes_) {
        int x0, z0, x1, z1;
        if (!Footprint(e, x0, z0, x1, z1)) continue;
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z)
                filed_[cursor_[Bucket(x, z)]++] = e;
    }
    // A box in three cells takes three places, which puts this total above the number of boxes.
    multiCell_ = copies + large_.size() != boxes_.size();
    std::uint32_t at = 0;
    for (Entry& e : filed_)
        e.at = at++;
    for (Entry& e : large_)
        e.at = at++;
}

} // namespace engine
