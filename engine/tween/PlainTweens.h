#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/tween/Ease.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// The per-frame state of the running plain moves and scales (no calls, an ease of default shape),
// one array per field, one entry per tween slot of the manager, at the slot's own index, so in
// creation order. The pass goes through the slots in blocks: it works out a block's plain values
// in a few loops without a branch, which the compiler turns into vector code, into a small result
// that stays in the first-level cache, then walks the block's slots, writing those values and
// running everything else the general way. Entries of slots that are not plain are carried along
// and worked out like the others; their results are never read.
//
// An entry caches only what the slot keeps anyway; the manager hands the time back to the slot
// when the tween leaves the fast way.
class PlainTweens {
public:
    static constexpr std::size_t kBlock = 256;

    // What an entry is: which write its value goes to, or none. kLeaving is added when the tween
    // must leave the fast way at the next pass (a call, a new ease, a kill).
    enum Mode : std::uint8_t {
        kNone = 0,
        kPosition = 1,
        kLocalPosition = 2,
        kLocalScale = 3,
        kLeaving = 0x80,
        kModeMask = 0x7f,
    };
    // The `limit` of an endless tween: no count of loops reaches it.
    static constexpr std::int32_t kEndless = 0x7fffffff;

    // One block's results.
    struct Block {
        // The values, x, y and z of each in turn: the walk reads one value where it writes one.
        alignas(64) float xyz[3 * kBlock];
        // The Mode whose write the value goes to; kNone when the general way takes the tween
        // (not plain, leaving, or it ends or turns in a way the fast way does not this frame).
        alignas(64) std::int32_t write[kBlock];
    };

    struct Entry {
        Mode mode = kNone;
        Ease ease = Ease::Linear;
        double elapsed = 0;
        float duration = 0;
        vec3 from{0.0f};
        vec3 to{0.0f};
        // Loops begun so far, the slot's own count: kept here while the entry is plain and
        // handed back when the tween leaves the fast way, so that a turn touches only the entry.
        std::int32_t loopsDone = 0;
        // A loop may begin while loopsDone + 1 < |limit| (kEndless for no end); negative for a
        // yoyo, which runs end to start in its odd loops.
        std::int32_t limit = 1;
        // The target's tombstone, held alive by the slot's own handle for as long as the entry
        // is plain.
        const Anchor* anchor = nullptr;
    };

    // True for the eases the fast way can run: those of default shape but the elastic and flash ones.
    static bool Serves(Ease ease);

    std::size_t Size() const { return mode.size(); }
    // A new slot at the end: not plain.
    void PushBack();
    void Set(std::size_t index, const Entry& e);
    // Back to not plain.
    void Clear(std::size_t index);
    void Move(std::size_t from, std::size_t to);
    void Resize(std::size_t size);
    bool IsPlain(std::size_t index) const { return mode[index] != kNone; }

    // The frame's work for the entries [base, base + count) (count at most kBlock): time, loop
    // turns and the eased value. An entry that leaves the fast way this frame has its time
    // summed and its loop begun as the general way would, and writes nothing.
    void Advance(std::size_t base, std::size_t count, double frameTime, Block& out);

    // A block's entries sorted by ease (the entries that are not plain last), so that each
    // ease runs over its values in one loop. Kept from pass to pass, and worked out again when
    // an ease in the block changes or the block's size does.
    struct Order {
        std::uint16_t index[kBlock];           // places in the block, by ease
        std::uint16_t place[kBlock];           // where each place of the block is in `index`
        std::uint16_t start[kEaseCount + 2]{}; // where each ease's run begins in `index`
        std::uint16_t plain = 0;               // entries that are plain
        std::uint16_t size = 0;                // of the block when counted
        std::uint8_t single = 0;               // the one ease of a block all of one, else kEaseCount
        bool stale = true;
    };
    Order& OrderOf(std::size_t base, std::size_t count);

    // --- per entry
    std::vector<std::uint8_t> mode; // a Mode, with kLeaving
    std::vector<std::uint8_t> ease; // an Ease; kEaseCount when not plain
    std::vector<double> elapsed;    // time into the current loop
    std::vector<float> duration;
    std::vector<float> fromX, fromY, fromZ, toX, toY, toZ;
    std::vector<std::int32_t> loopsDone;
    std::vector<std::int32_t> limit;
    std::vector<const Anchor*> anchor;

private:
    void SetEase(std::size_t index, std::uint8_t e);
    void Stale(std::size_t index);
    std::vector<Order> orders_; // one per block
};

} // namespace engine
