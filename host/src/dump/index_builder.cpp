/*
 * Builds a whole B+tree at once from records that threads have added to separate runs. finish
 * gathers the runs, sorts them, rejects duplicates in a unique index, and packs the records into
 * leaf pages. Each further level holds one node pointer for each page below, until a level fits
 * into a single page, the root. Runs give up their memory as their records reach the leaves, and
 * the returned records point into those leaves.
 */
#include "dump/index_builder.h"

#include <fmt/core.h>

#include <algorithm>
#include <deque>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // it uses std::get_temporary_buffer
#include <boost/sort/block_indirect_sort/block_indirect_sort.hpp>
#pragma GCC diagnostic pop

#include "compare.h"
#include "dump/dump_error.h"
#include "dump/parallel_for.h"
#include "host/transaction.h"
#include "record_builder.h"

namespace velmora::host {
namespace {

constexpr size_t kBlockSize = 1 << 20;
constexpr size_t kPagesPerStep = 256;

uint64_t sort_prefix(const RecordField& field, const rec_t* rec) {
  // Zero means that the prefix decides nothing: equal prefixes make the sort compare the records
  // themselves. The smallest signed number also maps to 0, so a tie with NULL is settled there
  // too.
  if (field.is_null(rec) || !is_number(field.column->storage)) return 0;
  return visit_number(field.column->storage, [&]<class T>(T) -> uint64_t {
    if constexpr (std::is_floating_point_v<T>) return 0;
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): a signed byte is a number here, and keeps its sign
    const auto bits = static_cast<uint64_t>(read_unaligned<T>(rec + field.offset));
    // Flipping the top bit puts negative numbers first: -1 becomes 0x7FFFFFFFFFFFFFFF and 0
    // becomes 0x8000000000000000.
    return std::is_signed_v<T> ? bits ^ (uint64_t{1} << 63) : bits;
  });
}

std::string key_text(std::span<const RecordField> key, const rec_t* rec) {
  std::string text, buffer;
  for (const RecordField& field : key) {
    if (&field != key.data()) text += '-';
    text += Datum(*field.column, field.value_in(rec).bytes()).val_str(buffer);
  }
  return text;
}

/// Where each page starts in `records`, and where the last one ends. Even no records make one page.
std::vector<size_t> cut_into_pages(std::span<const LoadedRecord> records, size_t capacity) {
  std::vector<size_t> starts{0};
  // For five records that take 40 bytes each with their slots, and a capacity of 100, the starts
  // are 0, 2, 4 and the end is 5: pages of two, two and one records.
  for (size_t i = 0, used = 0; i < records.size(); used += records[i++].size + Page::kSlotSize) {
    if (used + records[i].size + Page::kSlotSize <= capacity) continue;
    starts.push_back(i);
    used = 0;
  }
  starts.push_back(records.size());
  return starts;
}

}  // namespace

void IndexBuilder::add(size_t run_number, std::string_view record, uint64_t row_offset) {
  Run& run = runs_[run_number];
  // Only one thread may add to a given run, as nothing here is locked. A record must fit into one
  // block.
  if (run.blocks.empty() || run.block_used + record.size() > kBlockSize) {
    run.blocks.emplace_back(kBlockSize);
    run.block_used = 0;
  }
  char* rec = run.blocks.back().data() + run.block_used;
  run.block_used += record.copy(rec, record.size());
  run.records.push_back({sort_prefix(index_.leaf[0], rec), rec, row_offset, static_cast<uint32_t>(record.size()),
                         static_cast<uint32_t>(run_number)});
}

std::vector<LoadedRecord> IndexBuilder::finish() {
  std::vector<LoadedRecord> records = sorted_records();
  if (index_.is_unique) refuse_duplicates(records);

  index_.pages.allocate(1);  // the root has the first number, although it is built last
  std::vector<const Page*> pages = build_level(records, 0);
  RecordBuilder builder(*index_.table);
  for (uint16_t level = 1; pages.size() > 1; ++level) {
    // A deque leaves its strings in place as it grows. A vector would move them, and short strings
    // carry their bytes inside, so the pointers taken below would dangle.
    std::deque<std::string> bytes;
    std::vector<LoadedRecord> pointers;
    for (const Page* child : pages) {
      const std::string& pointer = bytes.emplace_back(builder.build_node_pointer(index_, *child));
      pointers.push_back({.rec = pointer.data(), .size = static_cast<uint32_t>(pointer.size())});
    }
    pages = build_level(pointers, level);
  }
  return records;
}

std::vector<LoadedRecord> IndexBuilder::sorted_records() {
  size_t count = 0;
  // fill_page counts this down to learn when the run's blocks can go, so it must be set before any
  // page is filled.
  for (Run& run : runs_) count += run.unplaced = run.records.size();
  std::vector<LoadedRecord> records;
  records.reserve(count);
  for (Run& run : runs_) std::ranges::copy(std::exchange(run.records, {}), std::back_inserter(records));

  const auto less = [&index = index_](const LoadedRecord& a, const LoadedRecord& b) {
    if (a.sort_prefix != b.sort_prefix) return a.sort_prefix < b.sort_prefix;
    return compare_records(index.leaf, a.rec, b.rec, index.n_unique_in_tree) < 0;
  };
  // Runs are joined in order, so a dump already sorted by this key skips the sort.
  if (!std::ranges::is_sorted(records, less)) boost::sort::block_indirect_sort(records.begin(), records.end(), less);
  return records;
}

void IndexBuilder::refuse_duplicates(std::span<const LoadedRecord> records) const {
  const auto key = index_.leaf.fields().first(index_.n_user_fields);
  const auto duplicate = std::ranges::adjacent_find(records, [&](const LoadedRecord& a, const LoadedRecord& b) {
    // Equal user keys are neighbours after the sort. NULL exempts a row, as SQL lets a unique key
    // hold it repeatedly; looking at one row is enough because both compare equal.
    return a.sort_prefix == b.sort_prefix && compare_records(index_.leaf, a.rec, b.rec, key.size()) == 0 &&
           std::ranges::none_of(key, [&](const RecordField& field) { return field.is_null(a.rec); });
  });
  if (duplicate == records.end()) return;
  const LoadedRecord& later = std::ranges::max(duplicate[0], duplicate[1], {}, &LoadedRecord::row_offset);
  throw DumpError(later.row_offset,
                  fmt::format("duplicate entry '{}' for key '{}'", key_text(key, later.rec), index_.name));
}

std::vector<const Page*> IndexBuilder::build_level(std::span<LoadedRecord> records, uint16_t level) {
  const std::vector<size_t> starts = cut_into_pages(records, index_.table->page_capacity);
  std::vector<const Page*> pages(starts.size() - 1);
  // Numbers are reserved as one block, so each page can link to its neighbours before they exist.
  const page_no_t first = pages.size() == 1 ? dict_index_t::kRootPage : index_.pages.allocate(pages.size());

  // Rounded up: 600 pages make three steps, the last with 88 pages.
  parallel_for((pages.size() + kPagesPerStep - 1) / kPagesPerStep, [&](size_t step) {
    for (size_t i = step * kPagesPerStep; i < std::min((step + 1) * kPagesPerStep, pages.size()); ++i) {
      Page& page = index_.pages.init(first + i, level);
      if (i > 0) page.prev = page.number - 1;
      if (i + 1 < pages.size()) page.next = page.number + 1;
      fill_page(page, records.subspan(starts[i], starts[i + 1] - starts[i]));
      pages[i] = &page;
    }
  });
  return pages;
}

void IndexBuilder::fill_page(Page& page, std::span<LoadedRecord> records) {
  std::vector<std::string_view> bytes;
  bytes.reserve(records.size());
  for (const LoadedRecord& record : records) bytes.emplace_back(record.rec, record.size);
  page.assign(bytes);
  page.max_trx_id = kLoadTrxId;
  // Node pointers belong to no run, and counting them would upset run 0.
  if (!page.is_leaf()) return;

  for (size_t i = 0; i < records.size(); ++i) {
    records[i].rec = page.rec(i);
    // The count drops only after the record's bytes are in the page and rec points there.
    // Whichever thread reaches zero can therefore free the blocks, although other threads placed
    // some of the records.
    if (Run& run = runs_[records[i].run]; --run.unplaced == 0) run.blocks.clear();
  }
}

}  // namespace velmora::host
