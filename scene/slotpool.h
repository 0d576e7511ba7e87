#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

/// Storage for many objects of one size: slots carved in order from large
/// blocks, with no header per object, so that objects made one after
/// another (a new scene, a file being read) lie side by side in memory and
/// a walk over them reads memory in order. A freed slot is reused first; a
/// block whose slots are all free goes back to the system (one is kept back).
///
/// Like everything in the scene it is used from one thread only (the
/// user-interface thread, or the one thread of a tool or test).
class SlotPool {
public:
    /// Slots of `slotSize` bytes (at least a pointer), aligned to `alignment`.
    SlotPool(std::size_t slotSize, std::size_t alignment);
    ~SlotPool();
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    /// A slot; throws std::bad_alloc when the system has no memory left.
    void* allocate() {
        // The usual case while a scene is made or read: the next slot never
        // handed out, in a block that still has more.
        Block* b = partial_;
        if (b && !b->freed && b->fresh + 1 < capacity_) {
            void* slot = reinterpret_cast<char*>(b) + firstSlot_ + std::size_t{b->fresh} * slotSize_;
            ++b->fresh;
            ++b->live;
            return slot;
        }
        return allocateSlow();
    }
    /// Gives back a slot that allocate() returned.
    void release(void* slot) noexcept;

    /// Bytes of every block, and the alignment of each block's address.
    static constexpr std::size_t kBlockBytes = std::size_t{2} << 20;

private:
    struct Block {
        Block* prev = nullptr;   // in the list of blocks with a free slot
        Block* next = nullptr;
        void* freed = nullptr;     // freed slots of this block, each holding the next
        std::uint32_t live = 0;    // slots in use
        std::uint32_t fresh = 0;   // slots handed out at least once, in order
    };
    void* allocateSlow();
    Block* newBlock();
    void link(Block* b);
    void unlink(Block* b);
    static Block* blockOf(void* slot);
    bool isFull(const Block* b) const;

    std::size_t slotSize_;
    std::size_t firstSlot_;   // offset of slot 0 in a block, after its header
    std::uint32_t capacity_;  // slots per block
    Block* partial_ = nullptr;   // blocks with a free slot, most recently used first
    Block* spare_ = nullptr;     // one emptied block kept back, so that a scene of
                                 // one sphere made and deleted over and over maps nothing
    // When a block last went back to the heap; new blocks take large pages
    // for a short while after (newBlock).
    bool gaveBack_ = false;
    std::chrono::steady_clock::time_point givenBack_;
    static constexpr std::chrono::milliseconds kLargePagesAfterGivingBack{1000};
};
