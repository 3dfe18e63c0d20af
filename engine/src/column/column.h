// One typed column: a SQL type and an immutable array. Copies and slices share the buffers, so they are cheap, and any
// number of threads may read them at once. The operations that change a column replace its array.
//
// Unless they return a Result, operations panic on a wrong array kind, length or row index. Those that copy rows check
// only the array kind of their sources: a DATE column may be merged into an INT4 column.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/error.h"
#include "column/array.h"
#include "column/row_indexes.h"
#include "column/scaled_decimal.h"
#include "typ/value.h"

namespace velmora {

class ByteSink;
class ByteSource;
class Collation;
class Column;
class Scope;

/// The sources of a merge or concatenation, borrowed for the call.
using ColumnRefs = std::span<const Column* const>;

class Column {
 public:
  /// An empty BOOL column.
  Column() = default;
  /// An empty column. Allocates nothing.
  explicit Column(ColumnType type);
  /// T must be the native type of `type`.
  template <class T>
  Column(ColumnType type, Array<T> array) : array_(std::move(array)), atttype_(type) {
    if (!has_native<T>(type)) [[unlikely]]
      panic_wrong_array();
  }
  /// A DECIMAL column in the scaled form.
  explicit Column(ScaledDecimalArray array) : array_(std::move(array)), atttype_(ColumnType::DECIMAL) {}

  /// One row per value. Each must be NULL or of exactly this type.
  static Column from_values(ColumnType type, std::span<const std::optional<Value>> values);
  /// `rows` copies of one value.
  static Column from_value(ColumnType type, const std::optional<Value>& value, size_t rows);
  /// The rows of all the parts, one after the other.
  static Column concatenate(ColumnType type, ColumnRefs parts);

  ColumnType atttype() const { return atttype_; }
  size_t len() const;
  const Validity& validity() const;
  size_t null_count() const { return validity() ? validity()->unset_bits() : 0; }
  /// The value borrows from this column. Loops over many rows should use the typed array instead.
  std::optional<Value> value_at(size_t row) const;

  /// The array as the kind A, such as `PrimitiveArray<int32_t>`. Only the kind is checked, not the SQL type.
  template <class A>
  const A& typed_array() const {
    if (const A* array = std::get_if<A>(&array_)) [[likely]]
      return *array;
    if constexpr (std::is_same_v<A, BinaryArray>) {
      if (const ScaledDecimalArray* decimals = scaled()) return decimals->bytes();
    }
    panic_wrong_cast(AnyArray(std::in_place_type<A>).index());
  }
  template <class T>
  const PrimitiveArray<T>& as_primitive() const {
    return typed_array<PrimitiveArray<T>>();
  }
  const BooleanArray& as_boolean() const { return typed_array<BooleanArray>(); }
  const BinaryArray& as_binary() const { return typed_array<BinaryArray>(); }

  /// Calls `visitor(const Array<T>&)` with the column's array; for DECIMAL always with the byte form.
  template <class Visitor>
  decltype(auto) visit(Visitor&& visitor) const {
    return visit_native(atttype_, [&]<class T>() -> decltype(auto) { return visitor(typed_array<Array<T>>()); });
  }

  /// The scaled form if the column is in it, otherwise null.
  const ScaledDecimalArray* scaled() const { return std::get_if<ScaledDecimalArray>(&array_); }
  /// The scaled form of a DECIMAL column, decoded now if need be. Nothing if its numbers do not fit that form.
  std::optional<ScaledDecimalArray> to_scaled() const;

  /// Shares the buffers. A slice of byte strings keeps, and is encoded and sized with, the whole byte buffer.
  Column slice(size_t offset, size_t length) const;
  /// The same values under another validity.
  Column with_validity(Validity validity) const;
  /// Moves the rows out and leaves an empty column of the same type.
  Column take() { return std::exchange(*this, Column(atttype_)); }

  /// Keeps the rows that are true and not NULL in a BOOL column of the same length.
  void shrink(const Column& selection) { shrink(selection.as_boolean().true_rows()); }
  void shrink(const Bitmap& selection);
  /// A new column of the given rows, in their order.
  Column permute(const RowIndexes& rows) const;
  /// As `permute`, but `kNullRow` gives a NULL: the unmatched side of an outer join.
  Column permute_or_null(std::span<const uint32_t> rows) const;
  /// Appends one row per entry of `indexes`. The buffers grow in place unless they are shared.
  void merge(std::span<const RowRef> indexes, ColumnRefs sources);

  /// The byte image of each row, absent for NULL: equal values of one type have equal images, and others do not. Text
  /// is taken under `collation` if one is given. The images lie in this column or in `scope`, and live as long as both.
  std::vector<std::optional<std::string_view>> into_bytes(Scope& scope, const Collation* collation) const;
  /// The bytes that the rows occupy, without spare capacity.
  uint64_t estimate_mem_size() const;
  std::string debug_string() const;

  /// The stream encoding; see column/column_io.h. Gives the number of bytes written.
  Result<uint64_t> generic_write(ByteSink& sink) const;
  /// Nothing at the end of the input.
  static Result<std::optional<Column>> from_reader(ByteSource& source);
  /// Replaces the rows with those of a record of the same type. False, with nothing changed, at the end of the input.
  Result<bool> generic_read(ByteSource& source);

 private:
  friend class MutableColumn;

  using AnyArray = std::variant<BooleanArray, Array<int16_t>, Array<int32_t>, Array<int64_t>, Array<float>,
                                Array<double>, Array<MonthDayNano>, BinaryArray, ScaledDecimalArray>;

  [[noreturn]] static void panic_wrong_array();
  [[noreturn]] void panic_wrong_cast(size_t wanted_kind) const;
  template <class Transform>
  Column with_array(Transform transform) const;

  AnyArray array_;
  ColumnType atttype_ = ColumnType::BOOL;
};

/// Brings DECIMAL columns into the scaled form at one scale, so that rows merged from them stay in that form. Changes
/// nothing if any of them is of another type or does not fit.
void align_decimal_scales(std::span<Column> columns);

/// Columns do not travel as JSON: reading and writing panic on reaching the array. The debug form works.
template <>
struct json::Codec<Column> {
  static Status read(const json::Value& in, Column& out);
  static void write(Writer& out, const Column& column);
};

}  // namespace velmora
