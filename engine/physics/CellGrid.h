#pragma once

#include "engine/core/Math.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace engine {

// A uniform grid of square cells on the floor plane (X, Z), built in one pass from a list of
// boxes, for finding which boxes may touch a query box.
//
// A box no wider than a cell is filed once, in the cell of its centre, and queries reach out by
// half the widest such box: three times less to store and read than filing it in each cell it
// covers, which is what happens to wider boxes (up to a limit, beyond which a box sits in a list
// every query reads). The cells fold onto a table of about one bucket per box, a rectangle of
// columns by rows laid over the boxes' extent and repeated beyond it like tiles, so that
// neighbouring cells are neighbours in memory; each bucket's boxes are stored one after another
// with the box itself, so a query reads a few contiguous runs and rejects by the stored box
// without touching anything else. Cells that fold onto one bucket are read together (the box
// test drops the strangers), and a wide box is met once per cell, so callers test each box
// against their query and drop repeats.
//
// Building is linear in the number of boxes (a counting sort by bucket), so a grid that
// changes is simply built again.
class CellGrid {
public:
    // A box as filed: its extent on the floor plane only (x, z), to keep the grid small.
    struct Entry {
        vec2 min;
        vec2 max;
        int slot;         // the caller's index
        std::uint32_t id; // and whatever else the caller wants at hand without a look-up
        // The entry's place in the grid's own order (0 .. Places()), set by Build: the caller
        // can keep what it reads of each box in an array in that order, which queries then read
        // nearly in sequence, as they read the grid.
        std::uint32_t at = 0;
    };

    // A box covering more cells than this is kept in a list every query reads.
    static constexpr long long kMaxCellsPerEntry = 64;
    // A query covering more cells than this reads every box instead.
    static constexpr long long kMaxCellsPerQuery = 1024;

    // The cell holding coordinate v.
    static int CellOf(float v, float invCellSize) {
        // Clamped so that far-off or broken positions never overflow an int (NaN lands low).
        constexpr float kLimit = 1.0e9f;
        float c = std::floor(v * invCellSize);
        if (!(c > -kLimit)) c = -kLimit;
        if (c > kLimit) c = kLimit;
        return static_cast<int>(c);
    }
    void SetCellSize(float metres);
    float CellSize() const { return cellSize_; }

    void Clear();
    // Adds a box for the next Build (boxes with non-finite corners are dropped).
    void Add(const vec3& min, const vec3& max, int slot, std::uint32_t id);
    void Build();
    std::size_t Size() const { return boxes_.size(); }
    // The places of the built grid (a wide box has one per cell it is filed in), and each
    // entry at its place, in that order.
    std::size_t Places() const { return filed_.size() + large_.size(); }
    template <class Fn> void ForEachPlace(Fn&& fn) const {
        for (const Entry& e : filed_)
            fn(e);
        for (const Entry& e : large_)
            fn(e);
    }

    // Calls fn(entry) for every box that may touch the query box on the floor plane (and some
    // that do not), wide boxes once per cell they share with it.
    template <class Fn> void ForEachNear(const vec3& min, const vec3& max, Fn&& fn) const {
        if (boxes_.empty()) return;
        int x0, z0, x1, z1;
        Cells(vec3(min.x - reach_.x, 0.0f, min.z - reach_.y), vec3(max.x + reach_.x, 0.0f, max.z + reach_.y),
              x0, z0, x1, z1);
        if (x1 < x0 || z1 < z0) return;
        const long long count = (static_cast<long long>(x1) - x0 + 1) * (static_cast<long long>(z1) - z0 + 1);
        if (count > kMaxCellsPerQuery || starts_.empty()) {
            for (const Entry& e : filed_)
                fn(e);
        } else {
            for (int x = x0; x <= x1; ++x) {
                // A column's buckets lie in sequence, so its cells are one run of boxes, unless
                // the rows fold round.
                const std::uint32_t b0 = Bucket(x, z0);
                const std::uint32_t b1 = Bucket(x, z1);
                if (b0 <= b1 && static_cast<long long>(z1) - z0 <= rowMask_) {
                    for (std::uint32_t i = starts_[b0], end = starts_[b1 + 1]; i < end; ++i)
                        fn(filed_[i]);
                    continue;
                }
                for (int z = z0; z <= z1; ++z) {
                    const std::uint32_t b = Bucket(x, z);
                    for (std::uint32_t i = starts_[b]; i < starts_[b + 1]; ++i)
                        fn(filed_[i]);
                }
            }
        }
        for (const Entry& e : large_)
            fn(e);
    }

    // Whether ForEachNear for [min, max] may meet one box more than once: only when a box is
    // filed in several cells, or the query is wider than the table and its cells fold onto
    // the same buckets.
    bool MayRepeat(const vec3& min, const vec3& max) const {
        if (multiCell_) return true;
        int x0, z0, x1, z1;
        Cells(vec3(min.x - reach_.x, 0.0f, min.z - reach_.y), vec3(max.x + reach_.x, 0.0f, max.z + reach_.y),
              x0, z0, x1, z1);
        return static_cast<long long>(x1) - x0 > columnMask_ || static_cast<long long>(z1) - z0 > rowMask_;
    }

    // Hints that a query for [min, max] comes soon, in two stages some queries apart: first the
    // query's bucket bounds, then (once those are at hand) the runs of boxes they bound and the
    // same runs of the caller's array in the grid's order (`places`, `stride` bytes per place;
    // null for none). Only hints: nothing is read that the query would not read.
    void PrefetchBounds(const vec3& min, const vec3& max) const {
        int x0, z0, x1, z1;
        if (!QueryCells(min, max, x0, z0, x1, z1)) return;
        for (int x = x0; x <= x1; ++x) {
            // A column's buckets lie in sequence, unless the rows fold round.
            Hint(&starts_[Bucket(x, z0)]);
            Hint(&starts_[Bucket(x, z1) + 1]);
        }
    }
    void PrefetchRuns(const vec3& min, const vec3& max, const void* places, std::size_t stride) const {
        int x0, z0, x1, z1;
        if (!QueryCells(min, max, x0, z0, x1, z1)) return;
        const auto* bytes = static_cast<const char*>(places);
        for (int x = x0; x <= x1; ++x) {
            const std::uint32_t b0 = Bucket(x, z0);
            const std::uint32_t b1 = Bucket(x, z1);
            if (b1 < b0) continue; // folded: left to the query
            const std::uint32_t from = starts_[b0];
            const std::uint32_t to = starts_[b1 + 1];
            if (to <= from || to - from > 64) continue;
            for (std::size_t off = from * sizeof(Entry); off < to * sizeof(Entry); off += 64)
                Hint(reinterpret_cast<const char*>(filed_.data()) + off);
            Hint(reinterpret_cast<const char*>(filed_.data()) + to * sizeof(Entry) - 1);
            if (bytes)
                for (std::size_t off = from * stride; off < to * stride; off += 64)
                    Hint(bytes + off);
        }
    }

private:
    static void Hint(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(p);
#else
        (void)p;
#endif
    }
    // The cells a query reads, as ForEachNear finds them; false when it reads none by cell.
    bool QueryCells(const vec3& min, const vec3& max, int& x0, int& z0, int& x1, int& z1) const {
        if (boxes_.empty() || starts_.empty()) return false;
        Cells(vec3(min.x - reach_.x, 0.0f, min.z - reach_.y), vec3(max.x + reach_.x, 0.0f, max.z + reach_.y),
              x0, z0, x1, z1);
        if (x1 < x0 || z1 < z0) return false;
        const long long count = (static_cast<long long>(x1) - x0 + 1) * (static_cast<long long>(z1) - z0 + 1);
        return count <= 16;
    }
    void Cells(const vec3& min, const vec3& max, int& x0, int& z0, int& x1, int& z1) const {
        x0 = CellOf(min.x, invCellSize_);
        z0 = CellOf(min.z, invCellSize_);
        x1 = CellOf(max.x, invCellSize_);
        z1 = CellOf(max.z, invCellSize_);
    }
    void Cells(const vec2& min, const vec2& max, int& x0, int& z0, int& x1, int& z1) const {
        x0 = CellOf(min.x, invCellSize_);
        z0 = CellOf(min.y, invCellSize_);
        x1 = CellOf(max.x, invCellSize_);
        z1 = CellOf(max.y, invCellSize_);
    }
    // The cells a box is filed in: the one of its centre for a box no wider than a cell, else
    // all it covers. False for a box too large to file.
    bool Footprint(const Entry& e, int& x0, int& z0, int& x1, int& z1) const;
    std::uint32_t Bucket(int x, int z) const {
        // Unsigned: the difference wraps instead of overflowing for far-off cells.
        const std::uint32_t col =
            (static_cast<std::uint32_t>(x) - static_cast<std::uint32_t>(originX_)) & columnMask_;
        const std::uint32_t row =
            (static_cast<std::uint32_t>(z) - static_cast<std::uint32_t>(originZ_)) & rowMask_;
        return (col << rowBits_) | row;
    }

    float cellSize_ = 4.0f;
    float invCellSize_ = 0.25f;
    vec2 reach_{0.0f};         // half the widest box filed by its centre (x, z)
    std::vector<Entry> boxes_; // as added
    std::vector<Entry> filed_; // grouped by bucket
    std::vector<Entry> large_;
    std::vector<std::uint32_t> starts_; // bucket b holds filed_[starts_[b] .. starts_[b + 1])
    std::vector<std::uint32_t> cursor_; // scratch of Build: next free place per bucket
    int originX_ = 0;
    int originZ_ = 0;
    std::uint32_t columnMask_ = 0;
    std::uint32_t rowMask_ = 0;
    int rowBits_ = 0;
    bool multiCell_ = false; // some box is filed in more than one cell
};

} // namespace engine
