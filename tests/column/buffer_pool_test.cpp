/*
 * Checks the block pool from outside, through the addresses it returns and whether they are still
 * mapped. Blocks are taken, written to, given back and taken again, and release_idle_blocks is
 * called to age what lies idle. Tests that depend on idle blocks first empty the pool, since it is
 * shared by the whole process.
 */
#include "column/buffer_pool.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velmora::test {
namespace {

constexpr size_t kMiB = 1 << 20;

// msync fails for an address without a mapping. It also fails for one that is not at the start of
// a page, so this suits only page-aligned blocks.
bool is_mapped(const PooledBlock& block) { return ::msync(block.memory, 1, MS_ASYNC) == 0; }

void empty_the_pool() {
  // A block survives the first release after it was given back, so emptying takes two.
  release_idle_blocks();
  release_idle_blocks();
}

TEST(BufferPool, BlocksAreLargeEnoughAlignedAndApart) {
  std::vector<size_t> sizes{0, 1};
  for (size_t doubling = kMinPooledBytes; doubling <= 32 * kMiB; doubling *= 2) {
    for (size_t quarters = 4; quarters < 8; ++quarters) {
      // Each doubling is split in four: from 32 MiB the boundaries are 32, 40, 48 and 56 MiB, each
      // tried with one byte less and one more.
      const size_t boundary = doubling / 4 * quarters;
      sizes.insert(sizes.end(), {boundary - 1, boundary, boundary + 1});
    }
  }
  // The second round is served from what the first gave back, where a block filed in the wrong class would show.
  for (int round = 0; round < 2; ++round) {
    std::vector<PooledBlock> blocks;
    for (const size_t wanted : sizes) {
      const PooledBlock block = blocks.emplace_back(take_pooled_block(wanted));
      EXPECT_GE(block.capacity, wanted);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block.memory) % 64, 0) << wanted;
      // The overhead beyond the capacity must be writable too.
      block.memory[block.capacity + kPooledOverhead - 1] = std::byte{1};
    }
    // In address order, comparing neighbours is enough to rule out any overlap.
    std::ranges::sort(blocks, {}, &PooledBlock::memory);
    for (size_t i = 1; i < blocks.size(); ++i) {
      EXPECT_LE(blocks[i - 1].memory + blocks[i - 1].capacity + kPooledOverhead, blocks[i].memory);
    }
    std::ranges::sort(blocks, {}, &PooledBlock::capacity);
    std::ranges::for_each(blocks, give_back);
  }
  empty_the_pool();
}

// Under AddressSanitizer the pool keeps nothing.
#if !__has_feature(address_sanitizer)
TEST(BufferPool, ABlockIsReusedUntilItHasLainIdleFromOneReleaseToTheNext) {
  empty_the_pool();
  const PooledBlock block = take_pooled_block(4 * kMiB);
  block.memory[kMiB] = std::byte{42};  // a fresh mapping at the same address would hold zero
  give_back(block);
  release_idle_blocks();

  // One byte less than before must still be served by the same block.
  const PooledBlock again = take_pooled_block(4 * kMiB - 1);
  ASSERT_EQ(again.memory, block.memory);
  EXPECT_EQ(again.memory[kMiB], std::byte{42});
  give_back(again);
  // Being taken again restarted the idle time, so this release counts as the first.
  release_idle_blocks();
  EXPECT_TRUE(is_mapped(block));
  release_idle_blocks();
  EXPECT_FALSE(is_mapped(block));
}
#endif

TEST(BufferPool, AHugeBlockIsFreedAtOnce) {
  const PooledBlock block = take_pooled_block(64 * kMiB);
  ASSERT_TRUE(is_mapped(block));
  give_back(block);
  EXPECT_FALSE(is_mapped(block));
}

}  // namespace
}  // namespace velmora::test
