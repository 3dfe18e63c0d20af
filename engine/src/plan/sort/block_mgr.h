// Sorted blocks in spill files, and the runs that are made of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plan/sort/sort_order.h"
#include "runtime/spill_file.h"

namespace velmora {

/// Where a block lies: its columns, and right behind them its entries. It keeps the file open, and any thread may read.
struct SBlkLocation {
  Result<SortedBlock> get() const;
  Result<DataBlock> get_data() const;

  std::shared_ptr<const SpillFile> file;
  uint64_t offset = 0;
  uint64_t data_len = 0;
  uint64_t entries_len = 0;
};

/// A run: stored blocks, none of them empty, whose rows are in sort order from the first block to the last.
struct SBlocks {
  struct Block {
    SBlkLocation location;
    uint64_t end;  // the number of rows up to and including this block
  };

  uint64_t count() const { return blocks.empty() ? 0 : blocks.back().end; }
  uint64_t first_row(size_t block) const { return block == 0 ? 0 : blocks[block - 1].end; }
  size_t block_of(uint64_t row) const;

  void append(const SBlocks& later);

  std::vector<Block> blocks;
};

/// Writes the blocks of one worker. It opens a file when it first needs one.
class BlockMgr {
 public:
  /// Stores the block at the end of the run.
  Status add(const SortedBlock& block, SBlocks& run);

  /// Starts over for a new phase. A file that no run refers to any more is overwritten, which is much cheaper than
  /// growing a new one; the others stay open for as long as they are referred to.
  void reset();

 private:
  std::vector<std::shared_ptr<const SpillFile>> files_;
  std::shared_ptr<const SpillFile> current_;
  uint64_t offset_ = 0;
  std::string scratch_;
};

}  // namespace velmora
