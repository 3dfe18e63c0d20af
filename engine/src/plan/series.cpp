/*
 * Generates the integers of a half-open range block by block, passes them through the transform if
 * there is one, and sends each block to the output channel.
 */
#include "plan/series.h"

#include <numeric>

#include "task/context.h"

namespace velmora {
namespace {

constexpr int64_t kBlockRows = 4096;

struct Modular final : json::WithFields<Modular, SeriesTransform> {
  static constexpr std::string_view type_name = "Modular";
  static constexpr auto fields() { return std::tuple{}; }

  // The remainder keeps the sign of the value: 7 gives 2, and -7 gives -2.
  int32_t transform(int32_t value) const override { return value % 5; }
};

struct RandomInteger final : json::WithFields<RandomInteger, SeriesTransform> {
  static constexpr std::string_view type_name = "RandomInteger";
  static constexpr auto fields() { return std::tuple{}; }

  int32_t transform(int32_t value) const override {
    // Unsigned multiplication wraps modulo 2^32, where a signed one could overflow, which is
    // undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(value) * 1664525U);
  }
};

}  // namespace

json::Registry<SeriesTransform>& SeriesTransform::registry() {
  return json::fixed_registry<SeriesTransform, Modular, RandomInteger>("transform");
}

Async<Status> Series::execute(PlanExecuteContext& ctx) const {
  // A 64-bit counter can step past to_ without overflowing even when to_ is the largest int32_t.
  // From 0 to 10000 the blocks hold 4096, 4096 and 1808 rows.
  for (int64_t first = from_; first < to_; first += kBlockRows) {
    MutableBuffer<int32_t> values(std::min(kBlockRows, to_ - first));
    std::iota(values.begin(), values.end(), static_cast<int32_t>(first));
    if (transform_) {
      for (int32_t& value : values) value = (*transform_)->transform(value);
    }
    DataBlock block = DataBlock::from_columns({Column(ColumnType::INT4, Array(values.freeze()))});
    // A series is not counted by instrumentation, and a consumer that has left is no failure.
    if (!co_await ctx.output.channel().send(DataItem{0, std::move(block)})) break;
  }
  co_return {};
}

}  // namespace velmora
