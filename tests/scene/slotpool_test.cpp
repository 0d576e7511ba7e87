// The storage spheres live in: slots handed out side by side, reused when
// freed, never overlapping, and blocks given back once empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/addresssanitizer.h"
#include "scene/slotpool.h"
#include "scene/veltranedoc.h"

namespace {

constexpr std::size_t kSlotBytes = 100;
constexpr std::size_t kAlignment = 64;
constexpr std::size_t kSlotStride = 128;   // 100 bytes rounded up to the alignment

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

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
    EXPECT_EQ(pool.blockCount(), 1u);
    for (void* s : taken) pool.release(s);
}

// Several blocks' worth of taken, freed and made again in a shuffled order:
// no slot ever overlaps another still in use, freed taken are used again
// before new blocks are taken, and emptied blocks go back but one.
TEST(SlotPool, ReusesFreedSlotsAndGivesEmptyBlocksBack) {
    SlotPool pool(kSlotBytes, kAlignment);
    const std::size_t perBlock = (SlotPool::kBlockBytes - kAlignment) / kSlotStride;
    const std::size_t count = 3 * perBlock + 7;
    std::vector<void*> taken(count);
    for (std::size_t i = 0; i < count; ++i) mark(taken[i] = pool.allocate(), i);
    const std::size_t blocks = pool.blockCount();
    EXPECT_EQ(blocks, 4u);

    std::mt19937 random(7);
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    const std::size_t half = count / 2;
    for (std::size_t k = 0; k < half; ++k) pool.release(taken[order[k]]);
    for (std::size_t k = 0; k < half; ++k) mark(taken[order[k]] = pool.allocate(), order[k]);
    EXPECT_EQ(pool.blockCount(), blocks) << "freed taken come first";
    for (std::size_t i = 0; i < count; ++i) ASSERT_TRUE(marked(taken[i], i)) << "slot " << i << " was overwritten";

    for (void* s : taken) pool.release(s);
    EXPECT_EQ(pool.blockCount(), 1u) << "one emptied block is kept back";
    void* again = pool.allocate();
    EXPECT_EQ(pool.blockCount(), 1u);
    pool.release(again);
}

// Under the address sanitizer every sphere is a heap block of its own (see
// scene/sphere.cpp), so that its leak checker sees each one.
constexpr bool kSpheresPooled = !fw::kAddressSanitizer;

// The spheres of a scene are made in the pool in list order, side by side.
TEST(SlotPool, TheSpheresOfANewSceneLieSideBySide) {
    if (!kSpheresPooled) GTEST_SKIP() << "spheres are not pooled under the address sanitizer";
    CVeltraneDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    const std::vector<CSphere*> spheres(doc.m_sphereList.begin(), doc.m_sphereList.end());
    const std::uintptr_t stride = address(spheres[1]) - address(spheres[0]);
    EXPECT_GE(stride, sizeof(CSphere));
    EXPECT_LT(stride, sizeof(CSphere) + kAlignment);
    for (std::size_t i = 1; i < spheres.size(); ++i) EXPECT_EQ(address(spheres[i]) - address(spheres[i - 1]), stride);
    doc.DeleteContents();
}

}  // namespace
