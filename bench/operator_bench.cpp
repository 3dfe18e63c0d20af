// Comparisons and arithmetic on one block, from the node's call to its finished column, against a memcpy of the columns
// that they read. The counter `x_memcpy` is the ratio of the two.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>

#include "scalar/scalar_state.h"
#include "support/exprs.h"

namespace velmora::test {
namespace {

using enum ColumnType;

constexpr size_t kRows = 4096;

template <ColumnType Type>
Column random_column(std::mt19937& random) {
  MutableBuffer<Native<Type>> values(kRows);
  for (auto& value : values) value = static_cast<Native<Type>>(random() % 10'000 + 1);
  return {Type, Array<Native<Type>>(values.freeze())};
}

template <class Work>
double seconds_for_batch(int batch, Work work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < batch; ++i) {
    work();
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <ColumnType Type>
void run_operator(benchmark::State& state, const std::string& tag, bool with_constant) {
  std::mt19937 random(1);
  DataBlock block = DataBlock::from_columns({random_column<Type>(random), random_column<Type>(random)});
  const Expr expr = parse_expr(op(tag, {col(1, Type), with_constant ? constant<Type>(5000) : col(2, Type)}));
  const size_t columns_read = with_constant ? 1 : 2;
  MutableBuffer<Native<Type>> copy(columns_read * kRows);
  benchmark::DoNotOptimize(copy.data());

  const auto evaluate = [&] { benchmark::DoNotOptimize(expr->vectorized_eval(ScalarExecState(SlotColumns{block}))); };
  const auto copy_input = [&] {
    for (size_t i = 0; i < columns_read; ++i) {
      const auto values = block.column(i).as_primitive<Native<Type>>().values();
      std::memcpy(copy.data() + i * kRows, values.data(), values.size_bytes());
    }
  };

  // The two alternate in short batches, so that whatever else the machine does slows both alike.
  constexpr int kBatch = 100;
  std::vector<double> ratios;
  while (state.KeepRunningBatch(kBatch)) {
    const double seconds = seconds_for_batch(kBatch, evaluate);
    state.SetIterationTime(seconds);
    ratios.push_back(seconds / seconds_for_batch(kBatch, copy_input));
  }
  std::ranges::sort(ratios);
  state.counters["x_memcpy"] = ratios[ratios.size() / 2];
}

template <ColumnType Type>
void add_benchmarks(std::string_view code) {
  for (const std::string_view name : {"LT", "EQ", "Plus", "Sub", "Mul", "Div"}) {
    const std::string tag = fmt::format("{}{}{}", name, code, name.size() == 2 ? code : "");
    for (const bool with_constant : {false, true}) {
      const std::string title = fmt::format("{}/{}", tag, with_constant ? "constant" : "column");
      benchmark::RegisterBenchmark(title.c_str(), run_operator<Type>, tag, with_constant)
          ->UseManualTime()
          ->MinTime(0.05);
    }
  }
}

[[maybe_unused]] const bool kRegistered = [] {
  add_benchmarks<INT2>("i2");
  add_benchmarks<INT4>("i4");
  add_benchmarks<INT8>("i8");
  add_benchmarks<FLOAT4>("f4");
  add_benchmarks<FLOAT8>("f8");
  return true;
}();

}  // namespace
}  // namespace velmora::test
