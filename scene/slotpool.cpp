#include "slotpool.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "core/debug.h"

namespace {
std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }
}  // namespace

SlotPool::SlotPool(std::size_t slotSize, std::size_t alignment)
    : slotSize_(roundUp(slotSize < sizeof(void*) ? sizeof(void*) : slotSize, alignment)),
      firstSlot_(roundUp(sizeof(Block), alignment)),
      capacity_(static_cast<std::uint32_t>((kBlockBytes - firstSlot_) / slotSize_)) {}

SlotPool::~SlotPool() {
    // Blocks still in use belong to objects that outlive the pool: they are
    // left to the end of the process rather than pulled from under them.
    if (spare_) std::free(spare_);
}

SlotPool::Block* SlotPool::blockOf(void* slot) {
    return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(slot) & ~(kBlockBytes - 1));
}

bool SlotPool::isFull(const Block* b) const { return b->freed == nullptr && b->fresh == capacity_; }

SlotPool::Block* SlotPool::newBlock() {
    if (Block* b = spare_) {
        spare_ = nullptr;
        return new (b) Block;
    }
    // Aligned to its size, so that a slot finds its block by rounding its
    // address down. From malloc, so that the heap's statistics count it.
    void* raw = std::aligned_alloc(kBlockBytes, kBlockBytes);
    if (!raw) throw std::bad_alloc();
    // Large pages only for a block made soon after blocks went back (a scene
    // closed and another read): the system then hands the same large pages
    // back, and one costs far less than its 512 small pages. Memory free for
    // longer may have gone back to the host of a virtual machine, and a large
    // page of that costs several times its small pages (measured: about 5 ms
    // against 0.8 ms for 2 MB), so the first scene of a process and one read
    // long after the last was closed take small pages.
    if (gaveBack_ && std::chrono::steady_clock::now() - givenBack_ < kLargePagesAfterGivingBack)
        madvise(raw, kBlockBytes, MADV_HUGEPAGE);
    return new (raw) Block;
}

void SlotPool::link(Block* b) {
    b->prev = nullptr;
    b->next = partial_;
    if (partial_) partial_->prev = b;
    partial_ = b;
}

void SlotPool::unlink(Block* b) {
    if (b->prev) b->prev->next = b->next;
    else partial_ = b->next;
    if (b->next) b->next->prev = b->prev;
    b->prev = b->next = nullptr;
}

void* SlotPool::allocateSlow() {
    if (!partial_) link(newBlock());
    Block* b = partial_;
    void* slot;
    if (b->freed) {
        slot = b->freed;
        b->freed = *static_cast<void**>(slot);
    } else {
        slot = reinterpret_cast<char*>(b) + firstSlot_ + static_cast<std::size_t>(b->fresh) * slotSize_;
        ++b->fresh;
    }
    ++b->live;
    if (isFull(b)) unlink(b);
    return slot;
}

void SlotPool::release(void* slot) noexcept {
    if (!slot) return;
    Block* b = blockOf(slot);
    FW_ASSERT(b->live > 0);
    const bool wasFull = isFull(b);
    *static_cast<void**>(slot) = b->freed;
    b->freed = slot;
    if (--b->live == 0) {
        if (!wasFull) unlink(b);
        b->~Block();
        if (!spare_) {
            spare_ = b;
        } else {
            std::free(b);
            gaveBack_ = true;
            givenBack_ = std::chrono::steady_clock::now();
        }
        return;
    }
    if (wasFull) link(b);
}
