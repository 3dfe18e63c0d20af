// The column kernels on one block, beside a plain copy of as many 64-bit values.
#include <benchmark/benchmark.h>

#include <random>

#include "column/column_hash.h"
#include "support/columns.h"

namespace velmora {
namespace {

constexpr size_t kRows = 4096;

Column integers() {
  std::mt19937_64 random(1);
  test::Cells<int64_t> cells(kRows);
  for (auto& cell : cells) cell = random() % 10'000'000;
  return test::int8s(cells);
}

Column short_texts() {
  std::mt19937_64 random(2);
  test::Cells<std::string_view> cells(kRows);
  // The literal has 21 bytes and the offset is 0 to 19, so the cells are 2 to 21 bytes long and
  // never empty.
  for (auto& cell : cells) cell = std::string_view("a text of a few words").substr(random() % 20);
  return test::texts(cells);
}

// The integers become hundredths: 1,234,567 turns into 12,345.67.
Column cents() { return Column(ScaledDecimalArray(integers().as_primitive<int64_t>(), 2)); }

template <class Kernel>
void measure(benchmark::State& state, Kernel kernel) {
  for (auto _ : state) benchmark::DoNotOptimize(kernel());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kRows));
}

void plain_copy(benchmark::State& state) {
  const Column column = integers();
  measure(state, [&] { return MutableBuffer<int64_t>(column.as_primitive<int64_t>().values()); });
}

void filter_half(benchmark::State& state, const Column& column) {
  std::mt19937_64 random(3);
  // Random words set about half of the bits. The bitmap is made once, so each iteration keeps the
  // same rows.
  const Bitmap selection = Bitmap::from_words(kRows, [&](size_t) { return random(); });
  measure(state, [&] {
    // `shrink` changes the column in place, so it gets a copy; otherwise the second iteration
    // would find the rows already gone. Making the copy is timed too.
    Column kept = column;
    kept.shrink(selection);
    return kept;
  });
}

void hash_rows(benchmark::State& state, const Column& column) {
  measure(state, [&] {
    // Each iteration needs fresh start values, because `hash_column` writes into this buffer.
    MutableBuffer<uint64_t> hashes = initial_hashes(kRows);
    hash_column(column, nullptr, hashes.span());
    return hashes;
  });
}

void encode_decimals(benchmark::State& state) {
  const Column column = cents();
  measure(state, [&] { return column.slice(0, kRows).as_binary().len(); });
}

void decode_decimals(benchmark::State& state) {
  const Column column(ColumnType::DECIMAL, cents().as_binary());
  measure(state, [&] { return column.to_scaled(); });
}

BENCHMARK(plain_copy);
// The macro puts the argument inside the function it registers, so the column is built for each
// run, before the timed loop.
BENCHMARK_CAPTURE(filter_half, integers, integers());
BENCHMARK_CAPTURE(filter_half, short_texts, short_texts());
BENCHMARK_CAPTURE(hash_rows, integers, integers());
BENCHMARK_CAPTURE(hash_rows, short_texts, short_texts());
BENCHMARK_CAPTURE(hash_rows, cents, cents());
BENCHMARK(encode_decimals);
BENCHMARK(decode_decimals);

}  // namespace
}  // namespace velmora
