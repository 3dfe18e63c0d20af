// sum(), avg(), max() and min() over DECIMAL. All are exact, skip cells without bytes as they skip NULLs, and panic on
// NaN.
#pragma once

#include "plan/aggregate/functions/agg_maxmin.h"
#include "plan/aggregate/functions/decimal_storage.h"

namespace velmora {

template <class Core>
struct DecimalCore {
  static constexpr auto fields() { return std::tuple{field("input", &DecimalCore::input)}; }
  static Core from(const ScalarAggref& aggref) { return {{first_argument(aggref)}}; }

  Column defaultfn() const { return single_null(ColumnType::DECIMAL); }
  std::optional<ColumnType> input_type() const { return ColumnType::DECIMAL; }

  Expr input;
};

/// The partial form is the sum so far, and a cell without bytes that is not NULL where there is none.
struct AggregateDecimalSum : DecimalCore<AggregateDecimalSum> {
  using State = DecimalSum;
  static constexpr std::string_view type_name = "AggregateDecimalSum";

  Status transfn(const DataBlock& block, States<State> states) const;
  Status combinefn(const DataBlock& block, States<State> states) const;
  Column serializefn(States<State> states) const;
  Result<Column> finalfn(States<State> states) const;
  ColumnType serialize_type() const { return ColumnType::DECIMAL; }
};

/// The partial form is the count in 8 bytes, followed by the byte form of the sum if there is one.
struct AggregateDecimalAvg : DecimalCore<AggregateDecimalAvg> {
  struct State {
    DecimalSum sum;
    uint64_t count = 0;
  };
  static constexpr std::string_view type_name = "AggregateDecimalAvg";

  Status transfn(const DataBlock& block, States<State> states) const;
  Status combinefn(const DataBlock& block, States<State> states) const;
  Column serializefn(States<State> states) const;
  Result<Column> finalfn(States<State> states) const;
  ColumnType serialize_type() const { return ColumnType::BINARY; }
};

/// The partial form is the result so far.
template <Extreme Wanted>
struct AggregateDecimalMaxMin : DecimalCore<AggregateDecimalMaxMin<Wanted>> {
  using State = DecimalStorage;
  static constexpr std::string_view type_name = "AggregateDecimalMaxMin";

  Status transfn(const DataBlock& block, States<State> states) const;
  Status combinefn(const DataBlock& block, States<State> states) const;
  Column serializefn(States<State> states) const;
  Result<Column> finalfn(States<State> states) const { return serializefn(states); }
  ColumnType serialize_type() const { return ColumnType::DECIMAL; }
};

}  // namespace velmora
