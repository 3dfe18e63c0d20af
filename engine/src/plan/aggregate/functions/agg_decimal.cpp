/*
 * Folds DECIMAL columns into sums, averages and extremes, on integers where the column allows it
 * and on byte cells otherwise. Each transfn fetches its argument and hands it to fold_decimals,
 * which picks one of the two paths for the whole column; the states then do the exact arithmetic.
 * Partial sums and extremes are decimal columns themselves, so combinefn sends them through the
 * same folds as fresh input. Averages must also carry a count, and so write and read cells of
 * their own.
 */
#include "plan/aggregate/functions/agg_decimal.h"

#include "plan/aggregate/functions/agg_avg.h"

namespace velmora {
namespace {

/// Folds with `add_scaled(state, values, scale, rows)` if the whole column has a scaled form, and otherwise with
/// `add_cell(state, bytes)`.
template <class State, class AddScaled, class AddCell>
void fold_decimals(const Column& column, States<State> states, AddScaled add_scaled, AddCell add_cell) {
  if (const auto scaled = column.atttype() == ColumnType::DECIMAL ? column.to_scaled() : std::nullopt) {
    states.fold(column.validity(), [values = scaled->unscaled().view(), scale = scaled->scale(), add_scaled](
                                       State& state, const auto& rows) { add_scaled(state, values, scale, rows); });
    return;
  }
  states.fold(column.validity(), [cells = column.as_binary().view(), add_cell](State& state, const auto& rows) {
    for (const size_t row : rows) {
      // A state without input leaves a cell without bytes in a column of partial sums, and
      // skipping it keeps the merged state empty.
      if (!cells[row].empty()) add_cell(state, cells[row]);
    }
  });
}

constexpr auto kAddScaled = [](DecimalSum& sum, const int64_t* values, int scale, const auto& rows) {
  // All rows share one scale, so they add up as plain integers before the state is touched: 150
  // and 25 at scale 2 make 175, or 1.75. The 128-bit total of 64-bit values cannot overflow, as
  // that would take about 2^64 rows.
  sum.add(add_rows(__int128{0}, values, rows), scale);
};

void fold_sums(const Column& column, States<DecimalSum> states) {
  fold_decimals(column, states, kAddScaled, [](DecimalSum& sum, std::string_view cell) { sum.add(cell); });
}

/// For a state that is empty or at another scale. A tie is stored too, which brings the state to the column's scale.
template <Extreme Wanted>
[[gnu::noinline]] void offer_unaligned(DecimalStorage& held, ScaledDecimal candidate) {
  Scope scope;
  // A held 1.5 at scale 1 ties with 150 at scale 2 and is replaced by it, so the next batch at
  // scale 2 is compared as integers.
  if (held.empty() ||
      !is_better<Wanted>(held.into_decimal(scope), Decimal::from_scaled(candidate.unscaled, candidate.scale, scope))) {
    held.store(candidate);
  }
}

template <Extreme Wanted>
void fold_extremes(const Column& column, States<DecimalStorage> states) {
  const auto offer_scaled = [](DecimalStorage& held, const int64_t* values, int scale, const auto& rows) {
    // At equal scales the integers order as the decimals do. An empty state matches no scale and
    // takes the other branch, where the first row is the starting value, so `rows` must not be
    // empty.
    if (int64_t* best = held.unscaled_at(scale)) {
      *best = best_of_rows<Wanted>(*best, values, rows);
    } else {
      offer_unaligned<Wanted>(held, {best_of_rows<Wanted>(values[rows.front()], values, rows), scale});
    }
  };
  const auto offer_cell = [](DecimalStorage& held, std::string_view cell) {
    const std::string candidate = checked_number(cell);
    Scope scope;
    if (held.empty() || is_better<Wanted>(Decimal::from_bytes(candidate), held.into_decimal(scope))) {
      held.store_raw(candidate);
    }
  };
  fold_decimals(column, states, offer_scaled, offer_cell);
}

template <class State>
Column gather_decimals(States<State> states) {
  DecimalBuilder column;
  for (size_t i = 0; i < states.size(); ++i) states[i].append_to(column);
  return column.freeze();
}

}  // namespace

Status AggregateDecimalSum::transfn(const DataBlock& block, States<State> states) const {
  fold_sums(TRY(argument_column(*input, block)), states);
  return {};
}

Status AggregateDecimalSum::combinefn(const DataBlock& block, States<State> states) const {
  fold_sums(TRY(partial_column(input, block, "The final Sum aggregation's input expected to be a Var, ")), states);
  return {};
}

Column AggregateDecimalSum::serializefn(States<State> states) const {
  const Column sums = gather_decimals(states);
  // Dropping the validity turns NULLs into cells without bytes, the form that fold_decimals skips
  // when the partials are merged.
  return sums.null_count() == 0 ? sums : Column(ColumnType::DECIMAL, sums.as_binary().with_validity({}));
}

Result<Column> AggregateDecimalSum::finalfn(States<State> states) const { return gather_decimals(states); }

Status AggregateDecimalAvg::transfn(const DataBlock& block, States<State> states) const {
  const auto add_scaled = [](State& state, const int64_t* values, int scale, const auto& rows) {
    kAddScaled(state.sum, values, scale, rows);
    state.count += static_cast<uint64_t>(rows.size());
  };
  const auto add_cell = [](State& state, std::string_view cell) {
    state.sum.add(cell);
    ++state.count;
  };
  fold_decimals(TRY(argument_column(*input, block)), states, add_scaled, add_cell);
  return {};
}

Status AggregateDecimalAvg::combinefn(const DataBlock& block, States<State> states) const {
  const Column partials = TRY(partial_column(input, block, kAvgComplaint));
  // Must precede the fold, which copies 8 bytes from each cell without looking at its length.
  unwrap(check_state_images(partials.as_binary(), sizeof(State::count)));
  states.fold({}, [cells = partials.as_binary().view()](State& state, const auto& rows) {
    for (const size_t row : rows) {
      uint64_t count = 0;
      std::memcpy(&count, cells[row].data(), sizeof count);
      // A count of 0 is written without a sum, so there are no bytes to add.
      if (count != 0) state.sum.add(cells[row].substr(sizeof count));
      state.count += count;
    }
  });
  return {};
}

Column AggregateDecimalAvg::serializefn(States<State> states) const {
  MutableBinaryArray cells;
  cells.reserve(states.size());
  Scope scope;
  for (size_t i = 0; i < states.size(); ++i) {
    const uint64_t count = states[i].count;
    const std::string_view sum = count != 0 ? states[i].sum.into_decimal(scope).raw() : "";
    cells.push_with(sizeof count + sum.size(), [&](char* out) {
      std::memcpy(out, &count, sizeof count);
      return sizeof count + sum.copy(out + sizeof count, sum.size());
    });
    // `sum` may point into `scope`, so the reset waits until push_with has copied the bytes.
    scope.reset();
  }
  return {ColumnType::BINARY, cells.freeze()};
}

Result<Column> AggregateDecimalAvg::finalfn(States<State> states) const {
  return decimal_averages(states, [](const State& state, Scope& scope) { return state.sum.into_decimal(scope); });
}

template <Extreme Wanted>
Status AggregateDecimalMaxMin<Wanted>::transfn(const DataBlock& block, States<State> states) const {
  fold_extremes<Wanted>(TRY(argument_column(*this->input, block)), states);
  return {};
}

template <Extreme Wanted>
Status AggregateDecimalMaxMin<Wanted>::combinefn(const DataBlock& block, States<State> states) const {
  fold_extremes<Wanted>(TRY(partial_column(this->input, block, kMaxMinComplaint)), states);
  return {};
}

template <Extreme Wanted>
Column AggregateDecimalMaxMin<Wanted>::serializefn(States<State> states) const {
  return gather_decimals(states);
}

// The member templates are defined in this file, so both versions have to be instantiated here for
// other files to link.
template struct AggregateDecimalMaxMin<Extreme::Max>;
template struct AggregateDecimalMaxMin<Extreme::Min>;

}  // namespace velmora
