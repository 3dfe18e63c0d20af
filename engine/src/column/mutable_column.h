// The builder of one column whose type is known only at run time. It dispatches once per call, never per row.
//
// A source column must have the array kind of the builder's type, and a value must be of exactly that type; anything
// else is a panic. A DECIMAL builder stays in the scaled form for as long as all its rows come in it at one scale.
#pragma once

#include <optional>
#include <span>
#include <variant>

#include "column/column.h"
#include "column/mutable_array.h"

namespace velmora {

class MutableColumn {
 public:
  /// An empty builder. Allocates nothing.
  explicit MutableColumn(ColumnType type);
  /// Goes on from the rows of a column, in its own buffers unless they are shared.
  explicit MutableColumn(Column column);

  ColumnType atttype() const { return atttype_; }
  size_t len() const;
  /// Makes room for `additional` more rows.
  void reserve(size_t additional);

  /// The growable array as the kind A, such as `MutablePrimitiveArray<int32_t>`, for appending native values in a loop.
  /// For DECIMAL that is the byte form. Valid until the next call on the builder.
  template <class A>
  A& typed_array() {
    if (scale_) [[unlikely]]
      leave_scaled_form();
    if (A* array = std::get_if<A>(&array_)) [[likely]]
      return *array;
    panic_wrong_kind();
  }
  /// The growable array of a DECIMAL builder's integers at `scale`. Null if it holds rows in another form or scale.
  MutablePrimitiveArray<int64_t>* scaled_array(int scale);

  /// Appends `count` rows that all hold `value`.
  void extend_constant(const std::optional<Value>& value, size_t count);
  void push(const std::optional<Value>& value) { extend_constant(value, 1); }
  void extend_nulls(size_t count);
  /// Appends `value_at(i)`, an optional Value, for each i below `count` in order.
  template <class ValueAt>
  void extend_values(size_t count, ValueAt value_at) {
    visit_native(atttype_, [&]<class T>() {
      auto& array = typed_array<MutableArray<T>>();
      array.reserve(count);
      for (size_t index = 0; index < count; ++index) {
        const std::optional<Value> value = value_at(index);
        value ? array.push(value->unwrap<T>(atttype_)) : array.push_null();
      }
    });
  }
  void extend_values(std::span<const std::optional<Value>> values);

  void extend_column(const Column& column);
  /// Appends up to `count` rows from `start` on; fewer if the column ends first.
  void extend_column_range(const Column& column, size_t start, size_t count);
  void extend_indexed_column(const Column& column, const RowIndexes& indices);
  /// Appends one row per choice: the next one of `left` for a choice other than 0, else the next one of `right`.
  void merge_column(const Column& left, size_t left_start, const Column& right, size_t right_start,
                    std::span<const uint8_t> choices);

  /// Hands the rows over without copying and leaves the builder empty and reusable.
  Column task_as_column();
  Column into_column() && { return task_as_column(); }

 private:
  friend class Column;

  /// When appended rows without a NULL still leave the builder with a validity bitmap, which shows in the stream
  /// encoding. A BOOL builder never starts one without a NULL.
  enum class KeepBitmap : uint8_t { Never, IfSourceHasOne, Always };

  void append_range(const Column& column, size_t start, size_t count, KeepBitmap keep);
  /// Rows that are clear in `present` become NULL.
  void gather(const Column& column, const RowIndexes& rows, const Validity& present, KeepBitmap keep);
  void gather(ColumnRefs sources, std::span<const RowRef> rows, KeepBitmap keep);
  void record_validity(size_t first_row, const Validity& validity, KeepBitmap keep);
  Column freeze();

  /// Chooses between the scaled and the byte form for taking rows from `sources`.
  void settle_form(ColumnRefs sources);
  void leave_scaled_form();
  /// The array of a source in the form that `settle_form` chose.
  template <class T>
  const Array<T>& source_array(const Column& source) const;
  [[noreturn]] void panic_wrong_kind() const;

  std::variant<MutableBooleanArray, MutableArray<int16_t>, MutableArray<int32_t>, MutableArray<int64_t>,
               MutableArray<float>, MutableArray<double>, MutableArray<MonthDayNano>, MutableBinaryArray>
      array_;
  std::optional<int> scale_;  // Present while a DECIMAL builder holds int64_t values.
  ColumnType atttype_;
};

}  // namespace velmora
