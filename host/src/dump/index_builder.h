// Building a B+tree from the bottom up, out of records in any order.
#pragma once

#include <atomic>
#include <span>
#include <string_view>
#include <vector>

#include "host/dictionary.h"
#include "mapped_memory.h"

namespace velmora::host {

/// A record on its way into a page.
struct LoadedRecord {
  /// The first key field as an integer of the same order, where it has one; spares most comparisons the records.
  uint64_t sort_prefix;
  const rec_t* rec;
  /// Where the row starts in the dump file.
  uint64_t row_offset;
  uint32_t size;
  uint32_t run;
};

/// Records are added to runs, each by one thread. A run's memory is freed as soon as its last record is in a page, so
/// loading a sorted dump never holds the table twice.
class IndexBuilder {
 public:
  IndexBuilder(dict_index_t& index, size_t n_runs) : index_(index), runs_(n_runs) {}

  void add(size_t run, std::string_view record, uint64_t row_offset);

  /// Fills the index and gives its records in key order, as they lie in their pages. Throws `DumpError` for a
  /// duplicate key.
  std::vector<LoadedRecord> finish();

 private:
  struct alignas(64) Run {
    std::vector<LoadedRecord> records;
    std::vector<MappedMemory> blocks;
    size_t block_used = 0;
    std::atomic<size_t> unplaced = 0;
  };

  std::vector<LoadedRecord> sorted_records();
  void refuse_duplicates(std::span<const LoadedRecord> records) const;
  /// Puts the records into the pages of one level, and gives those pages.
  std::vector<const Page*> build_level(std::span<LoadedRecord> records, uint16_t level);
  void fill_page(Page& page, std::span<LoadedRecord> records);

  dict_index_t& index_;
  std::vector<Run> runs_;
};

}  // namespace velmora::host
