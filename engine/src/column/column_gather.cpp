// Every copy of rows from column to column: one gather, behind filter, permute, merge and the indexed appends, and one
// range append. Each first works out the validity of the new rows and then copies values without testing for NULL.
#include "base/panic.h"
#include "column/mutable_column.h"

namespace velmora {
namespace {

/// Appends `value_at(i)` for each i below `count`, and a zero or empty slot for each row that `validity` marks NULL.
template <class T, class ValueAt>
void append_values(MutableArray<T>& out, size_t count, const Validity& validity, ValueAt value_at) {
  // A validity without unset bits counts as none here. The branches below read `validity` only
  // when this is true, which also keeps them off an absent one.
  const bool has_nulls = validity && validity->unset_bits() != 0;
  if constexpr (std::is_same_v<T, bool>) {
    // `value_at` runs for NULL rows too, so it must be able to read their slots; the mask then
    // turns them into false.
    const Bitmap bits = Bitmap::from_predicate(count, value_at);
    out.values().extend(has_nulls ? bits & *validity : bits);
  } else if constexpr (std::is_same_v<T, std::string_view>) {
    if (!has_nulls) return out.extend_padded(count, value_at);
    out.extend_padded(count, [value_at, valid = validity->view()](size_t row) {
      return value_at(row).substr(0, valid[row] ? std::string_view::npos : 0);
    });
  } else {
    T* slots = out.values().grow(count).data();
    for (size_t row = 0; row < count; ++row) slots[row] = value_at(row);
    // Clearing the NULL slots in a second pass leaves the copy loop without a branch and
    // overwrites whatever the source slots held.
    if (has_nulls) validity->for_each_unset([slots](size_t row) { slots[row] = T{}; });
  }
}

/// Appends the values of all the rows of `source`.
template <class T>
void append_all_values(MutableArray<T>& out, const Array<T>& source) {
  if constexpr (std::is_same_v<T, bool>) {
    out.values().extend(source.true_rows());
  } else if constexpr (std::is_same_v<T, std::string_view>) {
    out.extend_bytes(source);
  } else {
    append_values(out, source.len(), source.validity(), [values = source.view()](size_t row) { return values[row]; });
  }
}

Validity gather_validity(const Validity& source, std::span<const uint32_t> rows) {
  if (!source) return std::nullopt;
  // The result stays present although it marks no NULLs, so record_validity can still tell that
  // the source had a bitmap.
  if (source->unset_bits() == 0) return Bitmap::filled(rows.size(), true);
  return Bitmap::from_predicate(rows.size(), [valid = source->view(), rows](size_t i) { return valid[rows[i]]; });
}

Validity gather_validity(ColumnRefs sources, std::span<const RowRef> rows) {
  if (std::ranges::none_of(sources, [](const Column* source) { return source->validity().has_value(); }))
    return std::nullopt;
  // An entry left at its default stands for a source without NULLs, which the test for null
  // `words` below recognises. If source 0 has no NULLs and source 1 has one in row 1, the refs (0,
  // 5) and (1, 1) give true and false.
  std::vector<Bitmap::View> views(sources.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    if (sources[i]->null_count() != 0) views[i] = sources[i]->validity()->view();
  }
  return Bitmap::from_predicate(rows.size(), [&](size_t i) {
    const Bitmap::View valid = views[rows[i].source];
    return valid.words == nullptr || valid[rows[i].row];
  });
}

void check_rows(ColumnRefs sources, std::span<const RowRef> rows) {
  // The largest source number is checked first, because the loop over the rows indexes `lengths`
  // with it unchecked.
  uint32_t last_source = 0;
  for (const RowRef& ref : rows) last_source = std::max(last_source, ref.source);
  if (!rows.empty() && last_source >= sources.size()) {
    unwrap<void>(internal_error("Column merge indexes({}) out of bound", last_source));
  }
  MutableBuffer<size_t> lengths(sources.size());
  std::ranges::transform(sources, lengths.data(), &Column::len);
  for (const RowRef& ref : rows) {
    if (ref.row >= lengths[ref.source]) [[unlikely]] {
      panic_out_of_bounds(ref.row, lengths[ref.source], std::source_location::current());
    }
  }
}

}  // namespace

// Arrays of int64_t hold both plain integers and unscaled decimals, and `scale_` decides which of
// them is wanted. Callers therefore run settle_form first.
template <class T>
const Array<T>& MutableColumn::source_array(const Column& source) const {
  if constexpr (std::is_same_v<T, int64_t>) {
    if (scale_) {
      if (const ScaledDecimalArray* decimals = source.scaled()) return decimals->unscaled();
      // Only a source without rows is left here, and all that matters is its kind.
      static const Array<T> no_rows;
      // Called for its check alone: it panics unless the source holds byte strings.
      source.as_binary();
      return no_rows;
    }
  }
  return source.typed_array<Array<T>>();
}

void MutableColumn::record_validity(size_t first_row, const Validity& validity, KeepBitmap keep) {
  // BOOL columns drop a bitmap without NULLs whatever the caller asks; one with NULLs is still
  // recorded below.
  if (atttype_ == ColumnType::BOOL) keep = KeepBitmap::Never;
  MutableValidity& out = std::visit([](auto& array) -> MutableValidity& { return array.validity(); }, array_);
  // A bitmap with NULLs is recorded in every mode, one without NULLs unless `keep` is Never, and
  // an absent one leads to an extension only under Always. `first_row` is the length before the
  // append, which callers work out after the values are in.
  if (validity && (validity->unset_bits() != 0 || keep != KeepBitmap::Never)) {
    out.extend(first_row, *validity);
  } else if (keep == KeepBitmap::Always) {
    out.extend(first_row, Bitmap());
  }
}

void MutableColumn::append_range(const Column& column, size_t start, size_t count, KeepBitmap keep) {
  settle_form(std::array{&column});
  const auto append = [&]<class T>(MutableArray<T>& out) {
    const Array<T> rows = source_array<T>(column).slice(start, count);
    append_all_values(out, rows);
    record_validity(out.len() - count, rows.validity(), keep);
  };
  std::visit(append, array_);
}

void MutableColumn::gather(const Column& column, const RowIndexes& rows, const Validity& present, KeepBitmap keep) {
  // `bound` lies one past the largest row, so this one test covers all rows before the unchecked
  // reads. Rows {4, 1} have the bound 5 and need a column of at least five rows.
  if (rows.bound() > column.len()) panic_out_of_bounds(rows.bound() - 1, column.len(), std::source_location::current());
  settle_form(std::array{&column});
  const Validity validity = combine_validities(gather_validity(column.validity(), rows.rows()), present);
  const auto append = [&]<class T>(MutableArray<T>& out) {
    append_values(out, rows.size(), validity,
                  [values = source_array<T>(column).view(), row = rows.rows()](size_t i) { return values[row[i]]; });
  };
  std::visit(append, array_);
  record_validity(len() - rows.size(), validity, keep);
}

void MutableColumn::gather(ColumnRefs sources, std::span<const RowRef> rows, KeepBitmap keep) {
  check_rows(sources, rows);
  settle_form(sources);
  const Validity validity = gather_validity(sources, rows);
  const auto append = [&]<class T>(MutableArray<T>& out) {
    // One view per source, taken ahead of the loop, so that a row costs two lookups and no
    // dispatch on the kind of its source.
    MutableBuffer<decltype(Array<T>().view())> views(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) views[i] = source_array<T>(*sources[i]).view();
    append_values(out, rows.size(), validity,
                  [values = views.data(), rows](size_t i) { return values[rows[i].source][rows[i].row]; });
  };
  std::visit(append, array_);
  record_validity(len() - rows.size(), validity, keep);
}

Column Column::permute(const RowIndexes& rows) const {
  MutableColumn builder(atttype_);
  builder.gather(*this, rows, std::nullopt, MutableColumn::KeepBitmap::IfSourceHasOne);
  return builder.freeze();
}

Column Column::permute_or_null(std::span<const uint32_t> rows) const {
  const Bitmap present = Bitmap::from_predicate(rows.size(), [rows](size_t i) { return rows[i] != kNullRow; });
  // An empty column has no row 0 to stand in for the missing ones. If some row is present all the
  // same, the gather below panics on its bound.
  if (present.set_bits() == 0 && len() == 0) return from_value(atttype_, std::nullopt, rows.size());
  // Reading row 0 in place of the missing rows keeps the gather free of branches.
  MutableBuffer<uint32_t> readable(rows.size());
  // The rows {2, kNullRow, 0} become {2, 0, 0} with `present` true, false, true, and the gather
  // then clears the middle slot.
  std::ranges::transform(rows, readable.data(), [](uint32_t row) { return row == kNullRow ? 0 : row; });
  MutableColumn builder(atttype_);
  builder.gather(*this, readable.span(), present, MutableColumn::KeepBitmap::Never);
  return builder.freeze();
}

// take() hands the buffers to the builder and leaves no second reference in this column, which
// would keep them from growing in place.
void Column::merge(std::span<const RowRef> indexes, ColumnRefs sources) {
  // A column that is among its own sources has to stay readable while it grows.
  MutableColumn builder(std::ranges::find(sources, this) == sources.end() ? take() : *this);
  builder.gather(sources, indexes, MutableColumn::KeepBitmap::IfSourceHasOne);
  *this = builder.freeze();
}

Column Column::concatenate(ColumnType type, ColumnRefs parts) {
  // A lone part of another type, such as DATE into INT4, still goes through the builder to get the
  // new type.
  if (parts.size() == 1 && parts.front()->atttype() == type) return *parts.front();
  MutableColumn builder(type);
  // The form is settled from all the parts at once, before space is reserved and before the first
  // of them is appended.
  builder.settle_form(parts);
  size_t rows = 0;
  for (const Column* part : parts) rows += part->len();
  builder.reserve(rows);
  for (const Column* part : parts) builder.extend_column_range(*part, 0, part->len());
  return builder.task_as_column();
}

}  // namespace velmora
