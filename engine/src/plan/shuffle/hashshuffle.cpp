/*
 * Splits each input block by key hash. select_rows() notes the row numbers that belong to each
 * partition, append_selected() copies those rows into the partition's column builders, and send()
 * ships what has gathered. Partitions match outputs_ one to one, in order. The noted row numbers
 * refer to the current block, so they must be used up before the next block is read.
 */
#include "plan/shuffle/hashshuffle.h"

#include "column/mutable_column.h"
#include "plan/frame/declared_types.h"
#include "task/context.h"

namespace velmora {
namespace {

constexpr uint64_t kSeed = 0x101e6ff957eb1;
// A partition is sent once it holds at least this many rows, so small input blocks are gathered
// into larger ones.
constexpr size_t kMinBlockRows = 2000;

/// The rows that wait for one output.
class Partition {
 public:
  Partition(std::span<const ColumnType> layout, const Sender<TaskOutput>& output)
      : columns_(layout.begin(), layout.end()), output_(output) {}

  size_t rows() const { return rows_; }
  void select(uint32_t row) { selected_.push(row); }

  void append_selected(const DataBlock& block) {
    if (selected_.empty()) return;
    const RowIndexes selected(selected_.span());
    for (size_t i = 0; i < columns_.size(); ++i) {
      columns_[i].extend_indexed_column(block.column(i), selected);
      // Only now does a builder know which form its values take.
      if (rows_ == 0 && selected.size() < kMinBlockRows) columns_[i].reserve(kMinBlockRows);
    }
    rows_ += selected.size();
    // Forgets the row numbers, which mean nothing in the next block.
    selected_.truncate(0);
  }

  Async<Status> send() {
    std::vector<Column> columns;
    columns.reserve(columns_.size());
    for (MutableColumn& column : columns_) columns.push_back(column.task_as_column());
    // The next append_selected() then sees an empty partition and reserves room again.
    rows_ = 0;
    if (co_await output_.send(DataItem{0, DataBlock::from_columns(std::move(columns))})) co_return {};
    co_return internal_error("channel closed");
  }

 private:
  std::vector<MutableColumn> columns_;
  size_t rows_ = 0;
  MutableBuffer<uint32_t> selected_;
  const Sender<TaskOutput>& output_;
};

// With 4 partitions, a hash whose upper half is 0xC0000000 goes to 0xC0000000 * 4 >> 32 = 3. The
// upper half is below 2^32, so the index stays below the partition count.
void select_rows(std::span<const uint64_t> hashes, std::span<Partition> partitions) {
  // Scaling the hash's upper half down to the partition count spares a division per row.
  for (uint32_t row = 0; const uint64_t hash : hashes) partitions[(hash >> 32) * partitions.size() >> 32].select(row++);
}

}  // namespace

Async<Status> HashShuffle::execute(PlanExecuteContext& ctx) const {
  const BlockStream input = ctx.take_input();
  check(!outputs_.empty(), "a shuffle needs an output");
  std::vector<Partition> partitions;
  partitions.reserve(outputs_.size());
  for (const Sender<TaskOutput>& output : outputs_) partitions.emplace_back(layout_, output);

  while (const auto block = CO_TRY(co_await input.next())) {
    if (block->num_rows() == 0) continue;
    check(!layout_.empty(), "an input layout without columns cannot carry rows");
    CO_TRY(check_declared_types(*block, layout_, "the input of an aggregation"));
    select_rows(CO_TRY(keys().hash(*block, kSeed)).span(), partitions);
    for (Partition& partition : partitions) {
      partition.append_selected(*block);
      if (partition.rows() >= kMinBlockRows) CO_TRY(co_await partition.send());
    }
  }
  // What is left at the end is sent however few rows it has; partitions without rows send nothing.
  for (Partition& partition : partitions) {
    if (partition.rows() != 0) CO_TRY(co_await partition.send());
  }
  co_return {};
}

}  // namespace velmora
