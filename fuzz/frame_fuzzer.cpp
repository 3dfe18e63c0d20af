// Fuzzes what a peer sends to a Motion. A frame is refused, or it is written back faithfully and its columns are fit
// for every kernel and operator.

#include <algorithm>

#include "base/panic_location.h"
#include "column/column_hash.h"
#include "corpus.h"
#include "operators.h"
#include "plan/frame/filter_project.h"
#include "plan/motion/peer_frame.h"
#include "support/columns.h"

namespace velmora::fuzz {
namespace {

using namespace test;

/// A panic is a sound way to refuse input: the task's run loop reports it.
void allow_panic(const auto& step) {
  // Any other exception passes through and ends the run as a finding, as does a panic in a step
  // that is not wrapped in this.
  try {
    step();
  } catch (const PanicException&) {  // NOLINT(bugprone-empty-catch)
  }
}

std::string frame_of(const TaskOutput& item) {
  std::string frame;
  unwrap(item.generic_write(frame));
  return frame;
}

std::vector<std::string> seeds() {
  // All columns have three rows, since they share one block below. Nulls, extremes and a negative
  // zero are there for the fuzzer to build on.
  const std::vector<Column> columns = {
      bools({true, null, false}),
      int2s({1, null, INT16_MIN}),
      int4s({1, 2, 3}),
      int8s({null, -1, INT64_MAX}),
      float4s({0.5F, null, -0.0F}),
      float8s({1e300, 2, null}),
      decimals({"123456789012345678901234.5", null, "-0.00071234"}),
      dates({0, INT32_MAX, null}),
      times({0, 1, null}),
      timestamps({-1, null, INT64_MIN}),
      timestamptzs({1, 2, null}),
      intervals({MonthDayNano{1, 2, 3}, null, MonthDayNano{}}),
      texts({"Crème ", "", null}),
  };
  std::vector<std::string> frames = {frame_of(DataItem{7, block_of(columns)}), frame_of(TextItem{"text"}),
                                     frame_of(Error::task_cancel()), frame_of(Error::panic("message")),
                                     frame_of(internal_error("detail").error())};
  // In the block of all columns no two neighbours have the same type. Doubling each column gives
  // run_operators pairs of equal types as well.
  for (const Column& column : columns) frames.push_back(frame_of(DataItem{0, block_of({column, column})}));
  return frames;
}

// Runs outside allow_panic: once a frame is accepted, hashing its columns and reading their values
// must not panic.
void run_kernels(const Column& column) {
  MutableBuffer<uint64_t> hashes = initial_hashes(column.len());
  hash_column(column, nullptr, hashes.span());
  for (size_t row = 0; row < column.len(); ++row) {
    const std::optional<Value> value = column.value_at(row);
    if (!value || value->type() != ColumnType::DECIMAL) continue;
    const std::string_view bytes = value->unwrap_decimal();
    // An empty DECIMAL is let through, as it has no canonical form to compare with.
    check(bytes.empty() || canonical_decimal(bytes) == bytes, "a DECIMAL is not in canonical form");
  }
}

/// Runs the operators that take two neighbouring columns, or the first of them.
void run_operators(const DataBlock& block) {
  static const std::vector<OperatorCall> calls = operator_calls();
  const std::span<const Column> columns = block.columns();
  for (size_t first = 0; first < columns.size(); ++first) {
    for (const auto& [input, expr] : calls) {
      // Near the end of the block fewer columns may be left than the call takes. The shorter span
      // then fails the comparison of types, which skips the call.
      const auto operands = columns.subspan(first, std::min(input.size(), columns.size() - first));
      if (!std::ranges::equal(input, operands, {}, {}, &Column::atttype)) continue;
      // An operator may still refuse the values, for which a panic is allowed. Only the absence of
      // crashes is tested here, not the result.
      allow_panic([&] { std::ignore = project(block_of({operands.begin(), operands.end()}), ExprList{expr}, {}); });
    }
  }
}

void test_frame(std::string_view bytes) {
  std::optional<TaskOutput> item;
  allow_panic([&] {
    // Whether reading returns a failure or panics, the item stays empty and the frame counts as
    // refused.
    if (auto read = read_peer_frame(bytes)) item = *std::move(read);
  });
  if (!item) return;

  const std::string written = frame_of(*item);
  // Compares the second writing with the first, not with the input, so a frame may be accepted
  // although the node would write it differently.
  check(frame_of(unwrap(read_peer_frame(written))) == written, "a frame changes on its way through a node");
  if (const auto* data = std::get_if<DataItem>(&*item)) {
    std::ranges::for_each(data->block.columns(), run_kernels);
    run_operators(data->block);
  }
}

}  // namespace

// libFuzzer calls this once before the first input and goes on with the arguments that are put in
// place here.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  prepare_arguments(*argc, *argv, seeds());
  return 0;
}

// With C linkage the name carries no parameter types, so libFuzzer finds the function although it
// takes char instead of uint8_t.
extern "C" int LLVMFuzzerTestOneInput(const char* data, size_t size) {
  test_frame({data, size});
  return 0;
}

}  // namespace velmora::fuzz
