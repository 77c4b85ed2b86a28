/*
 * Hands out fixed-size slots, taking the most recently freed one first, then the next unused one
 * of the newest block, and allocating a new block only when both run out. It deals in raw memory:
 * constructing and destroying the objects is up to the caller.
 */
#include "engine/core/SlotPool.h"

#include <new>

namespace engine {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPlainHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPlainHeap = true;
#else
constexpr bool kPlainHeap = false;
#endif
#else
constexpr bool kPlainHeap = false;
#endif

std::size_t RoundUp(std::size_t n, std::size_t to) {
    // Rounds up to a multiple: 20 to 16 gives 35 / 16 * 16 = 32.
    return (n + to - 1) / to * to;
}

} // namespace

// A free slot holds the list's link, so it must fit a FreeSlot; a multiple of the alignment keeps
// each following slot aligned.
SlotPool::SlotPool(std::size_t slotSize, std::size_t alignment, std::size_t slotsPerBlock)
    : slotSize_(RoundUp(slotSize < sizeof(FreeSlot) ? sizeof(FreeSlot) : slotSize, alignment)),
      alignment_(alignment),
      slotsPerBlock_(slotsPerBlock > 0 ? slotsPerBlock : 1) {}

SlotPool::~SlotPool() {
    for (void* block : blocks_)
        ::operator delete(block, std::align_val_t(alignment_));
}

void* SlotPool::Allocate() {
    if constexpr (kPlainHeap) return ::operator new(slotSize_, std::align_val_t(alignment_));
    if (free_) {
        FreeSlot* slot = free_;
        free_ = slot->next;
        return slot;
    }
    if (next_ == end_) {
        const std::size_t bytes = slotSize_ * slotsPerBlock_;
        // Reserved first, so that the push_back below cannot throw and leak the new block.
        blocks_.reserve(blocks_.size() + 1);
        next_ = static_cast<char*>(::operator new(bytes, std::align_val_t(alignment_)));
        end_ = next_ + bytes;
        blocks_.push_back(next_);
    }
    void* slot = next_;
    next_ += slotSize_;
    return slot;
}

void SlotPool::Free(void* slot) {
    if (!slot) return;
    if constexpr (kPlainHeap) {
        ::operator delete(slot, std::align_val_t(alignment_));
        return;
    }
    auto* f = static_cast<FreeSlot*>(slot);
    f->next = free_;
    free_ = f;
}

} // namespace engine
