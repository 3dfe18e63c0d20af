#include "column/mutable_column.h"

#include "base/overloaded.h"
#include "base/panic.h"
#include "typ/decimal/byte_form.h"

namespace velmora {

MutableColumn::MutableColumn(ColumnType type) : atttype_(type) {
  visit_native(type, [&]<class T>() { array_.emplace<MutableArray<T>>(); });
}

MutableColumn::MutableColumn(Column column) : atttype_(column.atttype()) {
  std::visit(Overloaded{
                 [&](ScaledDecimalArray& array) {
                   scale_ = array.scale();
                   array_ = cow_into_mut(std::move(array).unscaled());
                 },
                 [&](auto& array) { array_ = cow_into_mut(std::move(array)); },
             },
             column.array_);
}

size_t MutableColumn::len() const {
  return std::visit([](const auto& array) { return array.len(); }, array_);
}

void MutableColumn::reserve(size_t additional) {
  std::visit([&](auto& array) { array.reserve(additional); }, array_);
}

MutablePrimitiveArray<int64_t>* MutableColumn::scaled_array(int scale) {
  if (atttype_ != ColumnType::DECIMAL) panic_wrong_kind();
  if (scale_ != scale) {
    if (len() != 0) return nullptr;
    array_.emplace<MutablePrimitiveArray<int64_t>>();
    scale_ = scale;
  }
  return &std::get<MutablePrimitiveArray<int64_t>>(array_);
}

void MutableColumn::settle_form(ColumnRefs sources) {
  if (atttype_ != ColumnType::DECIMAL) return;
  for (std::optional<int> agreed; const Column* source : sources) {
    if (source->len() == 0) continue;
    const ScaledDecimalArray* decimals = source->scaled();
    if (decimals == nullptr || agreed.value_or(decimals->scale()) != decimals->scale() ||
        scaled_array(decimals->scale()) == nullptr) {
      return leave_scaled_form();
    }
    agreed = decimals->scale();
  }
}

void MutableColumn::leave_scaled_form() {
  if (!scale_) return;
  // A separate statement, so that the scaled column is gone and the encoded buffers have a single holder.
  BinaryArray bytes = freeze().as_binary();
  array_ = cow_into_mut(std::move(bytes));
  scale_.reset();
}

void MutableColumn::extend_nulls(size_t count) {
  std::visit([&](auto& array) { array.extend_nulls(count); }, array_);
}

void MutableColumn::extend_constant(const std::optional<Value>& value, size_t count) {
  if (count == 0) return;
  if (!value) return extend_nulls(count);
  visit_native(atttype_,
               [&]<class T>() { typed_array<MutableArray<T>>().extend_constant(count, value->unwrap<T>(atttype_)); });
}

void MutableColumn::extend_values(std::span<const std::optional<Value>> values) {
  extend_values(values.size(), [&](size_t index) { return values[index]; });
}

void MutableColumn::extend_column(const Column& column) { append_range(column, 0, column.len(), KeepBitmap::Always); }

void MutableColumn::extend_column_range(const Column& column, size_t start, size_t count) {
  start = std::min(start, column.len());
  append_range(column, start, std::min(count, column.len() - start), KeepBitmap::Never);
}

void MutableColumn::extend_indexed_column(const Column& column, const RowIndexes& indices) {
  gather(column, indices, std::nullopt, KeepBitmap::Never);
}

void MutableColumn::merge_column(const Column& left, size_t left_start, const Column& right, size_t right_start,
                                 std::span<const uint8_t> choices) {
  check(std::max(left_start, right_start) + choices.size() <= UINT32_MAX, "row indexes must fit in 32 bits");
  auto next_left = static_cast<uint32_t>(left_start);
  auto next_right = static_cast<uint32_t>(right_start);
  MutableBuffer<RowRef> rows(choices.size());
  for (size_t i = 0; i < choices.size(); ++i) {
    const uint32_t from_right = choices[i] == 0 ? 1 : 0;
    rows[i] = {from_right, from_right != 0 ? next_right : next_left};
    next_right += from_right;
    next_left += 1 - from_right;
  }
  gather(std::array{&left, &right}, rows.span(), KeepBitmap::IfSourceHasOne);
}

Column MutableColumn::freeze() {
  if (scale_) return Column(ScaledDecimalArray(std::get<MutablePrimitiveArray<int64_t>>(array_).freeze(), *scale_));
  return std::visit([&](auto& array) { return Column(atttype_, array.freeze()); }, array_);
}

Column MutableColumn::task_as_column() {
  Column column = freeze();
  const bool drop_bitmap = has_native<std::string_view>(atttype_) && column.validity() && column.null_count() == 0;
  if (drop_bitmap) return column.with_validity(std::nullopt);
  return column;
}

void MutableColumn::panic_wrong_kind() const { panic("a builder of type {} holds another kind of array", atttype_); }

Column Column::from_values(ColumnType type, std::span<const std::optional<Value>> values) {
  MutableColumn builder(type);
  builder.extend_values(values);
  return builder.task_as_column();
}

Column Column::from_value(ColumnType type, const std::optional<Value>& value, size_t rows) {
  if (type == ColumnType::DECIMAL && value && rows != 0) {
    if (const std::optional<ScaledDecimal> number = decode_scaled(value->unwrap_decimal())) {
      const PrimitiveArray<int64_t> copies(MutableBuffer<int64_t>(rows, number->unscaled).freeze());
      return Column(ScaledDecimalArray(copies, number->scale));
    }
  }
  MutableColumn builder(type);
  builder.extend_constant(value, rows);
  return builder.task_as_column();
}

}  // namespace velmora
