#pragma once

#include <cstddef>
#include <vector>

namespace engine {

// Storage for many objects of one size, handed out from large blocks: objects made one after
// another lie one after another in memory, so that a pass over them in the order they were made
// (the tween pass, a scene unload) reads memory in order, which the processor fetches ahead by
// itself, instead of jumping over the whole heap. A freed slot is handed out again first. The
// blocks are returned only when the pool goes, so the pool holds as much as was ever in use.
//
// Built with AddressSanitizer, every slot is its own heap block instead, so that a use of a freed
// object is still reported.
class SlotPool {
public:
    SlotPool(std::size_t slotSize, std::size_t alignment, std::size_t slotsPerBlock = 256);
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;
    ~SlotPool();

    void* Allocate();
    void Free(void* slot);

private:
    struct FreeSlot {
        FreeSlot* next;
    };
    std::size_t slotSize_;
    std::size_t alignment_;
    std::size_t slotsPerBlock_;
    std::vector<void*> blocks_;
    FreeSlot* free_ = nullptr;
    char* next_ = nullptr; // the first never-used slot of the newest block
    char* end_ = nullptr;
};

} // namespace engine
