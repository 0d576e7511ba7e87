// The storage spheres live in: slots handed out side by side, reused when
// freed, never overlapping, and blocks given back once empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/addresssanitizer.h"
#include "heapusage.h"
#include "scene/slotpool.h"
#include "scene/veltranedoc.h"

namespace {

constexpr std::size_t kSlotBytes = 100;
constexpr std::size_t kAlignment = 64;
constexpr std::size_t kSlotStride = 128;   // 100 bytes rounded up to the alignment

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
// Blocks are aligned to their size: a slot's block is its address rounded down.
std::uintptr_t blockOf(const void* p) { return address(p) & ~std::uintptr_t{SlotPool::kBlockBytes - 1}; }
std::size_t distance(std::size_t a, std::size_t b) { return a > b ? a - b : b - a; }

// Marks a slot with its number in every byte it owns, and checks the mark.
void mark(void* slot, std::size_t n) { std::memset(slot, static_cast<int>(n & 0xFF), kSlotBytes); }
bool marked(const void* slot, std::size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(slot);
    return std::all_of(bytes, bytes + kSlotBytes, [n](unsigned char b) { return b == (n & 0xFF); });
}

TEST(SlotPool, SlotsMadeOneAfterAnotherLieSideBySide) {
    SlotPool pool(kSlotBytes, kAlignment);
    std::vector<void*> taken;
    for (int i = 0; i < 1000; ++i) taken.push_back(pool.allocate());
    for (std::size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(address(taken[i]) % kAlignment, 0u) << i;
        if (i > 0) {
            ASSERT_EQ(address(taken[i]) - address(taken[i - 1]), kSlotStride) << i;
        }
    }
    for (void* s : taken) pool.release(s);
}

// Several blocks' worth of slots, freed and made again in a shuffled order:
// no slot ever overlaps another still in use, freed slots are used again
// before new blocks are taken, and emptied blocks go back to the heap but one.
TEST(SlotPool, ReusesFreedSlotsAndGivesEmptyBlocksBack) {
    const std::size_t perBlock = (SlotPool::kBlockBytes - kAlignment) / kSlotStride;
    const std::size_t count = 3 * perBlock + 7;
    std::vector<void*> taken(count);
    std::vector<std::size_t> order(count);
    const std::size_t empty = heapBytesInUse();
    SlotPool pool(kSlotBytes, kAlignment);
    for (std::size_t i = 0; i < count; ++i) mark(taken[i] = pool.allocate(), i);
    std::set<std::uintptr_t> blocks;
    for (void* slot : taken) blocks.insert(blockOf(slot));
    ASSERT_EQ(blocks.size(), 4u);
    const std::size_t full = heapBytesInUse();
    // What one block costs the heap, its alignment's slack included.
    const std::size_t blockCost = (full - empty) / 4;
    ASSERT_GE(blockCost, SlotPool::kBlockBytes);

    std::mt19937 random(7);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    const std::size_t half = count / 2;
    std::set<void*> freed;
    for (std::size_t k = 0; k < half; ++k) {
        freed.insert(taken[order[k]]);
        pool.release(taken[order[k]]);
    }
    for (std::size_t k = 0; k < half; ++k) {
        mark(taken[order[k]] = pool.allocate(), order[k]);
        ASSERT_EQ(freed.count(taken[order[k]]), 1u) << "freed slots come first";
    }
    EXPECT_LT(distance(heapBytesInUse(), full), blockCost / 2) << "no block taken or given back";
    for (std::size_t i = 0; i < count; ++i) ASSERT_TRUE(marked(taken[i], i)) << "slot " << i << " was overwritten";

    for (void* s : taken) pool.release(s);
    EXPECT_LT(distance(heapBytesInUse(), empty + blockCost), blockCost / 2) << "one emptied block is kept back";
    void* again = pool.allocate();
    EXPECT_EQ(blocks.count(blockOf(again)), 1u) << "the block kept back is used";
    EXPECT_LT(distance(heapBytesInUse(), empty + blockCost), blockCost / 2);
    pool.release(again);
}

// A pool that goes gives the block it kept back to the heap as well.
TEST(SlotPool, APoolThatGoesGivesItsKeptBlockBack) {
    const std::size_t empty = heapBytesInUse();
    {
        SlotPool pool(kSlotBytes, kAlignment);
        pool.release(pool.allocate());
        EXPECT_GE(heapBytesInUse() - empty, SlotPool::kBlockBytes) << "the emptied block is kept";
    }
    EXPECT_LT(distance(heapBytesInUse(), empty), SlotPool::kBlockBytes / 2);
}

// The flags the system holds for the mapping that `address` lies in
// (the VmFlags line of /proc/self/smaps), empty when none is found.
std::string mappingFlagsOf(std::uintptr_t address) {
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
            inside = from <= address && address < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line;
    }
    return {};
}

// A block made right after blocks went back to the heap (a scene closed and
// another read) asks the system for large pages.
TEST(SlotPool, ABlockMadeSoonAfterOthersWentBackAsksForLargePages) {
    const std::size_t perBlock = (SlotPool::kBlockBytes - kAlignment) / kSlotStride;
    SlotPool pool(kSlotBytes, kAlignment);
    std::vector<void*> taken(perBlock + 1);
    for (void*& slot : taken) slot = pool.allocate();
    ASSERT_NE(blockOf(taken.front()), blockOf(taken.back()));
    for (void* slot : taken) pool.release(slot);  // one block kept, the other given back
    for (void*& slot : taken) slot = pool.allocate();
    const std::string flags = mappingFlagsOf(blockOf(taken.back()));
    ASSERT_FALSE(flags.empty()) << "no mapping holds the block";
    EXPECT_NE((flags + " ").find(" hg "), std::string::npos) << flags;
    for (void* slot : taken) pool.release(slot);
}

// Under the address sanitizer every sphere is a heap block of its own (see
// scene/sphere.cpp), so that its leak checker sees each one.
constexpr bool kSpheresPooled = !fw::kAddressSanitizer;

// The spheres of a scene are made in the pool in list order, side by side.
TEST(SlotPool, TheSpheresOfANewSceneLieSideBySide) {
    if (!kSpheresPooled) GTEST_SKIP() << "spheres are not pooled under the address sanitizer";
    CVeltraneDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    const std::vector<const CSphere*> spheres(doc.m_sphereList.begin(), doc.m_sphereList.end());
    const std::uintptr_t stride = address(spheres[1]) - address(spheres[0]);
    EXPECT_GE(stride, sizeof(CSphere));
    EXPECT_LT(stride, sizeof(CSphere) + kAlignment);
    for (std::size_t i = 1; i < spheres.size(); ++i) EXPECT_EQ(address(spheres[i]) - address(spheres[i - 1]), stride);
    doc.DeleteContents();
}

}  // namespace
