// Comparisons and arithmetic on one block, from the node's call to its finished column, against a memcpy of the columns
// that they read. The counter `x_memcpy` is the ratio of the two. Numeric and text operators run against the INT8
// operator of the same kind, as `x_int8`.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>

#include "column/mutable_array.h"
#include "scalar/scalar_func.h"
#include "scalar/scalar_state.h"
#include "support/exprs.h"
#include "typ/decimal/byte_form.h"

namespace velmora::test {
namespace {

using enum ColumnType;

constexpr size_t kRows = 4096;

// Values run from 1 to `largest`. Zero is left out so that a division by such a column has no zero
// divisor, and the default of 10,000 also fits an INT2.
template <ColumnType Type>
Column random_column(std::mt19937& random, unsigned largest = 10'000) {
  MutableBuffer<Native<Type>> values(kRows);
  for (auto& value : values) value = static_cast<Native<Type>>(random() % largest + 1);
  return {Type, Array<Native<Type>>(values.freeze())};
}

// Times `batch` calls as one, because a single call on 4,096 rows is short beside the cost of
// reading the clock. The clobber makes the compiler treat memory as read after each call, so that
// repeated writes to the same buffer are not dropped.
template <class Work>
double seconds_for_batch(int batch, Work work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < batch; ++i) {
    work();
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each pass of the loop gives one ratio of subject to baseline. Only the subject's seconds are
// reported as iteration time, so the benchmark must be registered with `UseManualTime`; otherwise
// the baseline would be counted as well.
double median_ratio(benchmark::State& state, auto subject, auto baseline) {
  // The two alternate in short batches, so that whatever else the machine does slows both alike.
  constexpr int kBatch = 100;
  std::vector<double> ratios;
  while (state.KeepRunningBatch(kBatch)) {
    const double seconds = seconds_for_batch(kBatch, subject);
    state.SetIterationTime(seconds);
    ratios.push_back(seconds / seconds_for_batch(kBatch, baseline));
  }
  std::ranges::sort(ratios);
  // The median keeps a few disturbed batches from moving the result. With an even count this is
  // the upper of the middle two: four ratios give index 2.
  return ratios[ratios.size() / 2];
}

template <ColumnType Type>
void run_operator(benchmark::State& state, const std::string& tag, bool with_constant) {
  std::mt19937 random(1);
  // Elements of a braced list are evaluated from left to right, so the first column always gets
  // the first draws of the engine.
  DataBlock block = DataBlock::from_columns({random_column<Type>(random), random_column<Type>(random)});
  // Against values of 1 to 10,000, the constant 5000 makes the less-than test true for about half
  // of the rows.
  const Expr expr = parse_expr(op(tag, {col(1, Type), with_constant ? constant<Type>(5000) : col(2, Type)}));
  const size_t columns_read = with_constant ? 1 : 2;
  // Allocated once, so the baseline is the bare copy, while the operator's time includes making
  // its result column.
  MutableBuffer<Native<Type>> copy(columns_read * kRows);
  benchmark::DoNotOptimize(copy.data());

  const auto evaluate = [&] { benchmark::DoNotOptimize(expr->vectorized_eval(ScalarExecState(SlotColumns{block}))); };
  const auto copy_input = [&] {
    for (size_t i = 0; i < columns_read; ++i) {
      const auto values = block.column(i).as_primitive<Native<Type>>().values();
      std::memcpy(copy.data() + i * kRows, values.data(), values.size_bytes());
    }
  };
  state.counters["x_memcpy"] = median_ratio(state, evaluate, copy_input);
}

template <ColumnType Type>
void add_benchmarks(std::string_view code) {
  for (const std::string_view name : {"LT", "EQ", "Plus", "Sub", "Mul", "Div"}) {
    // Comparisons carry the type code twice and arithmetic once: "LT" with "i4" gives LTi4i4,
    // "Plus" gives Plusi4. The length of the name tells them apart, so a comparison added here
    // needs a two-letter name.
    const std::string tag = fmt::format("{}{}{}", name, code, name.size() == 2 ? code : "");
    for (const bool with_constant : {false, true}) {
      const std::string title = fmt::format("{}/{}", tag, with_constant ? "constant" : "column");
      benchmark::RegisterBenchmark(title.c_str(), run_operator<Type>, tag, with_constant)
          ->UseManualTime()
          ->MinTime(0.05);
    }
  }
}

/// Columns 1 and 2 are INT8; 3 and 4 DECIMAL(15,2) as scans give it; 5 and 6 the same in byte form; 7 is text.
DataBlock mixed_block() {
  std::mt19937 random(1);
  const Column left = random_column<INT8>(random, 10'000'000), right = random_column<INT8>(random, 10'000'000);
  const auto cents = [](const Column& column) { return Column(ScaledDecimalArray(column.as_primitive<int64_t>(), 2)); };
  // Converts the same cents to byte form, so columns 5 and 6 equal columns 3 and 4 in value and
  // differ only in how they are stored.
  const auto cells = [&](const Column& column) { return Column(DECIMAL, cents(column).as_binary()); };
  const char* const words[] = {"quickly ", "Special ", "pending ", "final ", "requests ", "deposits ", "among "};
  MutableBinaryArray comments;
  for (size_t row = 0; row < kRows; ++row) {
    std::string comment;
    // Draws 3 to 7 words. Each ends in a space, and so does the whole comment.
    for (size_t count = 3 + random() % 5; count > 0; --count) comment += words[random() % std::size(words)];
    comments.push(comment);
  }
  return DataBlock::from_columns(
      {left, right, cents(left), cents(right), cells(left), cells(right), Column(BINARY, comments.freeze())});
}

void add_against_int8(const std::string& title, const std::string& subject, const std::string& baseline) {
  // The body runs long after this function has returned, so it captures the strings by value.
  benchmark::RegisterBenchmark(
      title.c_str(),
      [=](benchmark::State& state) {
        const DataBlock block = mixed_block();
        const auto evaluation = [&](const std::string& text) {
          // The expression is parsed when the closure is made, outside the timed calls. The block
          // is held by reference and outlives both closures.
          return [&block, expr = parse_expr(text)] {
            benchmark::DoNotOptimize(unwrap(expr->vectorized_eval(ScalarExecState(SlotColumns{block}))));
          };
        };
        state.counters["x_int8"] = median_ratio(state, evaluation(subject), evaluation(baseline));
      })
      ->UseManualTime()
      ->MinTime(0.05);
}

void add_numeric_and_text_benchmarks() {
  // Values go up to 10,000,000, so about half of the rows pass.
  const std::string int8_less = op("LTi8i8", {col(1, INT8), i8(5'000'000)});
  char bytes[kScaledDecimalBytes];
  // This is 50,000.25, near the middle of a column that goes up to 100,000.00, so the decimal
  // comparison passes about as many rows as the INT8 one.
  const std::string limit = constant<DECIMAL>({bytes, encode_scaled(int64_t{5'000'025}, 2, bytes)});
  for (const auto& [form, first] : {std::pair("scaled", 3), std::pair("bytes", 5)}) {
    const JsonList operands = {col(first, DECIMAL), col(first + 1, DECIMAL)};
    add_against_int8(fmt::format("DecimalLT/{}", form), call("DecimalLT", {operands[0], limit}), int8_less);
    for (const std::string name : {"Plus", "Mul", "Div"}) {
      add_against_int8(fmt::format("Decimal{}/{}", name, form), call("Decimal" + name, operands),
                       op(name + "i8", {col(1, INT8), col(2, INT8)}));
    }
  }
  for (const std::string collation : {"utf8mb4_0900_bin", "utf8mb4_0900_ai_ci"}) {
    // The trailing space matters: a comment of exactly these three words ends in one too. About
    // one row in 5 * 7 * 7 * 7 = 1,715 is equal.
    const JsonList operands = {col(7, BINARY), text("pending final deposits ")};
    add_against_int8("TextEqr/" + collation,
                     call("TextEqr", operands, R"("typ":"BOOL","collation":")" + collation + '"'), int8_less);
    const ExprList like = {parse_expr(operands[0]), parse_expr(text("%Special%requests%"))};
    add_against_int8("Like/" + collation, json::to_string((*ScalarFunc::find("~~(text,text)"))(like, BOOL, collation)),
                     int8_less);
  }
}

// The initializer runs before `main`, so that the benchmarks are registered by the time the
// library looks for them. The five types give 5 * 6 * 2 = 60 of them, which is why each gets
// little time.
[[maybe_unused]] const bool kRegistered = [] {
  add_benchmarks<INT2>("i2");
  add_benchmarks<INT4>("i4");
  add_benchmarks<INT8>("i8");
  add_benchmarks<FLOAT4>("f4");
  add_benchmarks<FLOAT8>("f8");
  add_numeric_and_text_benchmarks();
  return true;
}();

}  // namespace
}  // namespace velmora::test
