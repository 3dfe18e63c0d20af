#include "plan/sort/merge.h"

#include <numeric>

#include "runtime/runtime.h"
#include "task/session.h"

namespace velmora {
namespace {

/// Random access to the rows of a run. The last steps of a binary search all fall into the block that it keeps.
class RunProbe {
 public:
  explicit RunProbe(const SBlocks& run) : run_(run) {}

  /// Makes block() the one that holds the row, and gives the row's place in it.
  Result<size_t> seek(uint64_t row) {
    if (const size_t wanted = run_.block_of(row); loaded_ != wanted) {
      block_ = TRY(run_.blocks[wanted].location.get());
      loaded_ = wanted;
    }
    return row - run_.first_row(*loaded_);
  }

  const SortedBlock& block() const { return block_; }

 private:
  const SBlocks& run_;
  std::optional<size_t> loaded_;
  SortedBlock block_;
};

/// A tournament among the next rows of some ranges. Each inner node remembers who lost there, so replacing the winner
/// takes one comparison per level.
class Merger {
 public:
  Merger(const SortOrder& order, const MergePartition& ranges)
      : order_(order), inputs_(ranges.begin(), ranges.end()), losers_(ranges.size()) {
    const size_t head_bytes = order.groups().front().size;
    head_mask_ = head_bytes >= sizeof(Head) ? ~Head{0} : ~(~Head{0} >> 8 * head_bytes);
  }

  Status start() {
    for (Input& input : inputs_) TRY(load(input));
    winner_ = play(1);
    return {};
  }

  bool is_done() const { return inputs_[winner_].is_done(); }

  Result<SortedBlock> merge_data() {
    // In locals, which the compiler knows that the stores of the loop cannot change.
    Input* const inputs = inputs_.data();
    size_t* const losers = losers_.data();
    const size_t leaves = inputs_.size();
    const size_t entry_size = order_.entry_size();
    size_t winner = winner_;

    MutableBuffer<RowRef> rows(kSortedBlockRows);
    size_t count = 0;
    while (count < kSortedBlockRows && !inputs[winner].is_done()) {
      Input& input = inputs[winner];
      rows[count++] = input.next;
      input.entry += entry_size;
      if (++input.next.row == input.block_end) [[unlikely]] {
        TRY(load(input));
      } else {
        input.head = head_of(input.entry);
      }
      for (size_t node = (winner + leaves) / 2; node > 0; node /= 2) {
        // Swapped without a branch, which would be mispredicted every other time.
        const size_t swap = (losers[node] ^ winner) & -size_t{beats(losers[node], winner)};
        losers[node] ^= swap;
        winner ^= swap;
      }
    }
    winner_ = winner;
    SortedBlock merged = order_.reorder_data(sources_, rows.span().first(count));
    release_spent_blocks();
    return merged;
  }

 private:
  /// The first bytes of a row's first key group as a number, which decides nearly all comparisons.
  using Head = unsigned __int128;

  struct Input {
    Input(const RunRange& range) : unread(range) {}
    bool is_done() const { return next.row == block_end; }

    Head head = 0;
    const uint8_t* entry = nullptr;
    RunRange unread;
    RowRef next;
    uint32_t block_end = 0;
  };

  Status load(Input& input) {
    auto& [run, start, end] = input.unread;
    input.head = ~Head{0};
    if (start == end) return {};
    const size_t index = run->block_of(start);
    const uint64_t first_row = run->first_row(index);
    sources_.push_back(TRY(run->blocks[index].location.get()));
    input.next = {static_cast<uint32_t>(sources_.size() - 1), static_cast<uint32_t>(start - first_row)};
    start = std::min(end, run->blocks[index].end);
    input.block_end = start - first_row;
    input.entry = order_.entry(sources_.back(), input.next.row);
    input.head = head_of(input.entry);
    return {};
  }

  Head head_of(const uint8_t* entry) const {
    uint64_t words[2];
    std::memcpy(words, entry, sizeof words);
    return (Head{std::byteswap(words[0])} << 64 | std::byteswap(words[1])) & head_mask_;
  }

  /// The inputs are the leaves of a binary tree whose inner nodes are numbered from 1.
  size_t play(size_t node) {
    if (node >= inputs_.size()) return node - inputs_.size();
    size_t winner = play(2 * node);
    losers_[node] = play(2 * node + 1);
    if (beats(losers_[node], winner)) std::swap(losers_[node], winner);
    return winner;
  }

  bool beats(size_t a, size_t b) const {
    if (inputs_[a].head == inputs_[b].head) [[unlikely]] {
      return beats_on_tied_heads(a, b);
    }
    return inputs_[a].head < inputs_[b].head;
  }

  [[gnu::noinline]] bool beats_on_tied_heads(size_t a, size_t b) const {
    const Input& left = inputs_[a];
    const Input& right = inputs_[b];
    if (left.is_done() || right.is_done()) return right.is_done();
    const int order =
        order_.compare_tuple(sources_[left.next.source], left.next.row, sources_[right.next.source], right.next.row);
    return order < (a > b ? 1 : 0);
  }

  void release_spent_blocks() {
    std::vector<SortedBlock> current;
    for (Input& input : inputs_) {
      if (input.is_done()) continue;
      current.push_back(std::move(sources_[input.next.source]));
      input.next.source = current.size() - 1;
    }
    sources_ = std::move(current);
  }

  const SortOrder& order_;
  std::vector<Input> inputs_;
  std::vector<size_t> losers_;
  size_t winner_ = 0;
  Head head_mask_;
  std::vector<SortedBlock> sources_;  // the blocks that the rows of the next output block lie in
};

}  // namespace

Result<std::vector<MergePartition>> MergeState::get_partitions(const SBlocks& left, const SBlocks& right,
                                                               uint64_t rows) const {
  RunProbe left_rows(left);
  RunProbe right_rows(right);
  const auto compare_using_idx = [&](uint64_t i, uint64_t j) -> Result<int> {
    const size_t a = TRY(left_rows.seek(i));
    const size_t b = TRY(right_rows.seek(j));
    return order.compare_tuple(left_rows.block(), a, right_rows.block(), b);
  };

  std::vector<MergePartition> partitions;
  const uint64_t total = left.count() + right.count();
  for (uint64_t left_start = 0, right_start = 0; left_start + right_start < std::min(total, limit);) {
    // Of the first `diagonal` merged rows, i come from the left: the least i whose left row does not go before the last
    // row that the right would then give.
    const uint64_t diagonal = std::min(total, left_start + right_start + rows);
    uint64_t i = std::max(left_start, diagonal - std::min(diagonal, right.count()));
    for (uint64_t high = std::min(left.count(), diagonal - right_start); i < high;) {
      const uint64_t middle = std::midpoint(i, high);
      if (TRY(compare_using_idx(middle, diagonal - middle - 1)) < 0) {
        i = middle + 1;
      } else {
        high = middle;
      }
    }
    partitions.push_back({{&left, left_start, i}, {&right, right_start, diagonal - i}});
    left_start = i;
    right_start = diagonal - i;
  }
  return partitions;
}

Async<Result<SBlocks>> MergeState::merge_partition(const MergePartition& partition, BlockMgr& output) const {
  uint64_t rows_before = 0;
  for (const RunRange& range : partition) rows_before += range.start;

  Merger merger(order, partition);
  CO_TRY(merger.start());
  SBlocks merged;
  while (!merger.is_done() && rows_before + merged.count() < limit) {
    CO_TRY(session.check_canceled());
    CO_TRY(output.add(CO_TRY(merger.merge_data()), merged));
    co_await YieldIfBusy{};
  }
  co_return merged;
}

}  // namespace velmora
