/*
 * Turns the hashed records of a bucket into chains of row numbers and one block of columns, and
 * picks out the probe rows whose chain is worth walking. A build sizes its arrays once from the
 * row count, then fills them record by record or with workers that draw numbered jobs from a
 * shared counter. Slots must be zeroed before a row is linked. Rows are numbered in the order in
 * which their records were read, so a link leads to the right place in the columns.
 */
#include "plan/hashjoin/hashtable.h"

#include <bit>

#include "column/column_merge.h"
#include "column/mutable_column.h"
#include "plan/frame/declared_types.h"
#include "runtime/first_failure.h"
#include "task/session.h"

namespace velmora {
namespace {

/// Fewer rows than this are linked sooner than another worker wakes.
constexpr size_t kRowsPerWorker = 32 * 1024;
constexpr size_t kSlotsPerJob = 512 * 1024;
/// How many rows ahead a slot is fetched.
constexpr size_t kLookahead = 24;
constexpr std::string_view kSpilledRows = "a hash join's bucket of inner rows";

/// One of the top eight bits of a slot. It is chosen by bits of the hash that pick neither the bucket nor the slot.
uint32_t filter_bit(uint64_t hash) { return uint32_t{1} << (24 + ((hash >> 40) & 7)); }

using Job = std::function<void(size_t index)>;

Async<Status> take_jobs(std::atomic<size_t>& next, size_t count, const Job& job) {
  for (size_t index = 0; (index = next++) < count;) {
    job(index);
    co_await YieldIfBusy{};
  }
  co_return {};
}

Async<Status> run_jobs(size_t count, size_t workers, Job job) {
  // The takers hold references to this counter and to `job`, so they have to be awaited before
  // this frame ends.
  std::atomic<size_t> next = 0;
  std::vector<Async<Status>> takers;
  while (takers.size() < std::min(workers, count)) takers.push_back(take_jobs(next, count, job));
  co_return co_await run_side_by_side(std::move(takers));
}

}  // namespace

// There are at least twice as many slots as rows, and their number is a power of two so that a
// mask can pick one. Links run from 1 to `rows`: 100,000 rows get 262,144 slots, 100,001 links and
// a link mask of 17 bits, clear of the filter's eight.
ConcurrentHashTable::ConcurrentHashTable(size_t rows)
    : slots_(std::bit_ceil(2 * rows + 1024)),
      link_mask_(static_cast<uint32_t>(low_bits(std::bit_width(rows)))),
      links_(rows + 1) {
  links_[0] = {};
}

Async<Result<std::unique_ptr<const ConcurrentHashTable>>> ConcurrentHashTable::build(std::span<const ColumnType> meta,
                                                                                     Bucket& bucket, size_t workers,
                                                                                     const Session& session) {
  const size_t rows = bucket.rows();
  if (rows > INT32_MAX) co_return internal_error("a join hash table cannot hold {} rows", rows);
  std::unique_ptr<ConcurrentHashTable> table(new ConcurrentHashTable(rows));
  // Only full shares count: 100,000 rows occupy at most three workers, and fewer than 65,536 rows
  // are linked by one.
  workers = std::min(workers, rows / kRowsPerWorker);
  if (workers > 1) {
    CO_TRY(co_await table->fill_side_by_side(meta, bucket, workers));
  } else {
    CO_TRY(co_await table->fill_alone(meta, bucket, session));
  }
  co_return std::move(table);
}

Async<Status> ConcurrentHashTable::fill_alone(std::span<const ColumnType> meta, Bucket& bucket,
                                              const Session& session) {
  std::ranges::fill(slots_, 0);
  std::vector<MutableColumn> columns(meta.begin(), meta.end());
  size_t first_row = 0;
  while (const auto record = CO_TRY(bucket.read())) {
    CO_TRY(session.check_canceled());
    CO_TRY(check_declared_types(record->block, meta, kSpilledRows));
    put<false>(std::exchange(first_row, first_row + record->rows()), record->hashes.span());
    for (size_t index = 0; MutableColumn & column : columns) {
      column.extend_column(record->block.column(index++));
      column.reserve(bucket.rows());
    }
    co_await YieldIfBusy{};
  }
  rows_ = freeze_block(columns);
  co_return {};
}

Async<Status> ConcurrentHashTable::fill_side_by_side(std::span<const ColumnType> meta, Bucket& bucket, size_t workers) {
  std::vector<BucketRecord> records;
  // Records of 100 and 50 rows give 0, 100 and 150. With the numbers fixed beforehand, workers can
  // link records in whatever order and still write separate links.
  std::vector<size_t> first_rows = {0};
  while (auto record = CO_TRY(bucket.read())) {
    CO_TRY(check_declared_types(record->block, meta, kSpilledRows));
    first_rows.push_back(first_rows.back() + record->rows());
    records.push_back(*std::move(record));
  }

  // Both numbers are powers of two, so the division below leaves no rest: 1,000,000 rows have
  // 2,097,152 slots, which makes four jobs.
  const size_t share = std::min(slots_.size(), kSlotsPerJob);
  CO_TRY(co_await run_jobs(slots_.size() / share, workers,
                           [&](size_t job) { std::fill_n(slots_.data() + job * share, share, 0); }));

  // The columns are the longest jobs, so they go first.
  std::vector<Column> columns(meta.size());
  CO_TRY(co_await run_jobs(meta.size() + records.size(), workers, [&](size_t job) {
    if (job < meta.size()) {
      columns[job] = Column::concatenate(meta[job], column_refs_at(records, job, &BucketRecord::block));
    } else {
      put<true>(first_rows[job - meta.size()], records[job - meta.size()].hashes.span());
    }
  }));
  rows_ = DataBlock::from_columns(std::move(columns));
  co_return {};
}

// Pushes rows onto the front of their chains. If row 0 and then row 4 fall into one slot, it holds
// link 5, whose next is 1, whose next is 0. Earlier filter bits are kept, so they cover the whole
// chain.
template <bool kShared>
void ConcurrentHashTable::put(size_t first_row, std::span<const uint64_t> hashes) {
  uint32_t* const slots = slots_.data();
  HashTableLink* const links = links_.data();
  const size_t slot_mask = slots_.size() - 1;
  const uint32_t link_mask = link_mask_;
  for (size_t row = 0; row < hashes.size(); ++row) {
    if (row + kLookahead < hashes.size()) __builtin_prefetch(&slots[hashes[row + kLookahead] & slot_mask], 1);
    const uint64_t hash = hashes[row];
    const auto link = static_cast<uint32_t>(first_row + row + 1);
    // From 16,777,216 rows on, the link mask reaches into the filter's bits. Masking after the
    // filter bit is set lets the link win there.
    const auto with_link = [&](uint32_t slot) { return ((slot | filter_bit(hash)) & ~link_mask) | link; };
    // Relaxed, since nobody follows a chain before all the builders have been joined.
    const std::atomic_ref slot(slots[hash & slot_mask]);
    uint32_t before = slot.load(std::memory_order_relaxed);
    if constexpr (kShared) {
      // A failed exchange reloads `before`, so the next try builds on the current slot. After
      // success it holds the replaced value, whose link this row must point to.
      while (!slot.compare_exchange_weak(before, with_link(before), std::memory_order_relaxed)) {
      }
    } else {
      slot.store(with_link(before), std::memory_order_relaxed);
    }
    links[link] = {hash, before & link_mask};
  }
}

size_t ConcurrentHashTable::find_candidates(std::span<const uint64_t> hashes, Candidate* out) const {
  const uint32_t* const slots = slots_.data();
  const size_t slot_mask = slots_.size() - 1;
  const uint32_t link_mask = link_mask_;
  size_t count = 0;
  for (size_t row = 0; row < hashes.size(); ++row) {
    if (row + kLookahead < hashes.size()) __builtin_prefetch(&slots[hashes[row + kLookahead] & slot_mask]);
    const uint32_t slot = slots[hashes[row] & slot_mask];
    // In a table so large that links need the filter's bits, those bits turn nobody away.
    const bool is_turned_away = (filter_bit(hashes[row]) & ~(slot | link_mask)) != 0;
    // The entry is written first and kept by raising the count, so a row that is turned away is
    // overwritten by the next one.
    out[count] = {static_cast<uint32_t>(row), slot & link_mask};
    count += is_turned_away ? 0 : 1;
  }
  return count;
}

uint64_t ConcurrentHashTable::mem_size() const {
  return slots_.span().size_bytes() + links_.span().size_bytes() + rows_.estimate_mem_size();
}

}  // namespace velmora
