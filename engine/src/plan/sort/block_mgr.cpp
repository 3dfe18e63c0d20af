/*
 * Appends sorted blocks to a spill file and reads them back by location. add() gathers the
 * serialized columns and the raw entries in scratch_, writes them at offset_ in one call, and
 * records their place and the running row count in the run.
 */
#include "plan/sort/block_mgr.h"

#include <algorithm>
#include <atomic>

#include "column/column_spill.h"

namespace velmora {
namespace {

std::string next_file_name() {
  static std::atomic<uint64_t> fileno = 0;
  return fmt::format("{}.sort", fileno++);
}

Result<Buffer<uint8_t>> read_bytes(const SpillFile& file, uint64_t offset, uint64_t size) {
  MutableBuffer<uint8_t> bytes(size);
  TRY(file.read_at(offset, {reinterpret_cast<char*>(bytes.data()), size}));
  return bytes.freeze();
}

}  // namespace

Result<SortedBlock> SBlkLocation::get() const {
  Buffer<uint8_t> entries = TRY(read_bytes(*file, offset + data_len, entries_len));
  return SortedBlock{std::move(entries), TRY(get_data())};
}

Result<DataBlock> SBlkLocation::get_data() const {
  const Buffer<uint8_t> bytes = TRY(read_bytes(*file, offset, data_len));
  SliceSource source({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  return read_spilled(source);
}

size_t SBlocks::block_of(uint64_t row) const {
  // Finds the first block whose end lies beyond the row: with ends 10 and 25, row 9 is in block 0
  // and row 10 in block 1.
  return std::ranges::upper_bound(blocks, row, {}, &Block::end) - blocks.begin();
}

void SBlocks::append(const SBlocks& later) {
  // Taken before the loop, because count() grows with each block added.
  const uint64_t before = count();
  for (const auto& [location, end] : later.blocks) blocks.push_back({location, before + end});
}

Status BlockMgr::add(const SortedBlock& block, SBlocks& run) {
  if (!current_) {
    // A use count of 1 means that only files_ holds the file, so no location still needs its
    // contents.
    const auto unused = std::ranges::find(files_, 1, [](const auto& file) { return file.use_count(); });
    current_ = unused != files_.end()
                   ? *unused
                   : files_.emplace_back(std::make_shared<const SpillFile>(TRY(SpillFile::create(next_file_name))));
  }
  scratch_.clear();
  StringSink sink(scratch_);
  TRY(write_spilled(block.data, sink));
  // Built while scratch_ holds only the columns, so its size is data_len; the entries follow.
  SBlkLocation location{current_, offset_, scratch_.size(), block.entries.size()};
  TRY(sink.write_all(std::as_bytes(block.entries.span())));
  TRY(current_->write_at(offset_, scratch_));
  offset_ += scratch_.size();
  run.blocks.push_back({std::move(location), run.count() + block.data.num_rows()});
  return {};
}

void BlockMgr::reset() {
  current_.reset();
  offset_ = 0;
}

}  // namespace velmora
