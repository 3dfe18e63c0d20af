/*
 * Answers questions about a column and derives new ones by dispatching on the kind of array it
 * holds. Length, validity, slicing and memory size work on the stored array, so a DECIMAL column
 * keeps its present form, while value_at goes through visit and sees DECIMAL as bytes.
 * align_decimal_scales decodes and rescales into temporaries and replaces the columns last. The
 * JSON writer gives rows for debug output and panics on arrays otherwise.
 */
#include "column/column.h"

#include "base/overloaded.h"
#include "base/panic.h"
#include "json/fields.h"

namespace velmora {
namespace {

/// What a JSON reader sees of a column.
struct ColumnFields {
  struct Rows {};

  static constexpr std::string_view type_name = "Column";
  static constexpr auto fields() {
    return std::tuple{field("atttype", &ColumnFields::atttype), field("array", &ColumnFields::array)};
  }

  ColumnType atttype = ColumnType::BOOL;
  Rows array;
};

}  // namespace

Column::Column(ColumnType type) : atttype_(type) {
  // The type alone picks the kind, so a DECIMAL column starts in the byte form and not the scaled
  // one.
  visit_native(type, [&]<class T>() { array_.emplace<Array<T>>(); });
}

size_t Column::len() const {
  return std::visit([](const auto& array) { return array.len(); }, array_);
}

const Validity& Column::validity() const {
  return std::visit([](const auto& array) -> const Validity& { return array.validity(); }, array_);
}

std::optional<Value> Column::value_at(size_t row) const {
  return visit([&](const auto& array) -> std::optional<Value> {
    check(row < array.len(), "assertion failed: row {} is below the length {}", row, array.len());
    if (!array.is_valid(row)) return std::nullopt;
    return Value(atttype_, array[row]);
  });
}

std::optional<ScaledDecimalArray> Column::to_scaled() const {
  // A column already scaled is handed back without decoding; only a DECIMAL column in the byte
  // form reaches from_bytes.
  if (const ScaledDecimalArray* decimals = scaled()) return *decimals;
  if (atttype_ != ColumnType::DECIMAL) return std::nullopt;
  return ScaledDecimalArray::from_bytes(as_binary());
}

// `transform` has to return the kind of array it was given: the type is copied over without the
// test that the public constructor makes.
template <class Transform>
Column Column::with_array(Transform transform) const {
  Column result;
  result.array_ = std::visit([&](const auto& array) { return AnyArray(transform(array)); }, array_);
  result.atttype_ = atttype_;
  return result;
}

Column Column::slice(size_t offset, size_t length) const {
  return with_array([&](const auto& array) { return array.slice(offset, length); });
}

Column Column::with_validity(Validity validity) const {
  return with_array([&](const auto& array) { return array.with_validity(std::move(validity)); });
}

uint64_t Column::estimate_mem_size() const {
  // Counts the stored form: scaled decimals take 8 bytes a row, and byte strings their whole
  // buffer even after slicing. Ten int32_t rows with a validity give 40 + 2 = 42.
  const size_t values =
      std::visit(Overloaded{
                     [](const BooleanArray& array) { return bytes_for_bits(array.len()); },
                     [](const BinaryArray& array) { return array.offsets().size_bytes() + array.bytes().size(); },
                     [](const ScaledDecimalArray& array) { return array.unscaled().values().size_bytes(); },
                     [](const auto& array) { return array.values().size_bytes(); },
                 },
                 array_);
  return values + (validity() ? bytes_for_bits(len()) : 0);
}

std::string Column::debug_string() const { return json::debug_string(*this); }

void Column::panic_wrong_array() { panic("assertion failed: array_type.eq(array.data_type())"); }

void Column::panic_wrong_cast(size_t wanted_kind) const {
  // Indexed by the position of a kind in AnyArray, so both lists must keep one order. A kind added
  // there without a name here would still compile and print no name.
  static constexpr std::array<std::string_view, std::variant_size_v<AnyArray>> kKindNames = {
      "BooleanArray",        "PrimitiveArray<i16>", "PrimitiveArray<i32>",          "PrimitiveArray<i64>",
      "PrimitiveArray<f32>", "PrimitiveArray<f64>", "PrimitiveArray<MonthDayNano>", "BinaryArray",
      "ScaledDecimalArray"};
  panic("Cast column with type {} to array \"{}\"", atttype_, kKindNames[wanted_kind]);
}

void align_decimal_scales(std::span<Column> columns) {
  std::vector<std::optional<ScaledDecimalArray>> arrays;
  int scale = 0;
  for (const Column& column : columns) {
    const auto& array = arrays.emplace_back(column.to_scaled());
    // Nothing has been assigned yet, so giving up here or after a failed rescale leaves the
    // columns as they were.
    if (!array) return;
    scale = std::max(scale, array->scale());
  }
  for (auto& array : arrays) {
    // The largest scale wins: 1.5 held as 15 at scale 1 becomes 150 beside 2.25 held as 225 at
    // scale 2.
    array = array->rescale(scale);
    if (!array) return;
  }
  for (size_t i = 0; i < columns.size(); ++i) columns[i] = Column(*std::move(arrays[i]));
}

template <>
struct json::Codec<ColumnFields::Rows> {
  static Status read(const json::Value&, ColumnFields::Rows&) { panic("not implemented: deserialize array"); }
};

Status json::Codec<Column>::read(const json::Value& in, Column&) {
  ColumnFields fields;
  return read_fields(in, fields, ColumnFields::type_name);
}

void json::Codec<Column>::write(Writer& out, const Column& column) {
  out.begin_object(ColumnFields::type_name);
  out.key("atttype");
  json::write(out, column.atttype());
  out.key("array");
  check(out.is_debug(), "not implemented: serialize array");
  out.begin_array();
  for (size_t row = 0; row < column.len(); ++row) {
    const std::optional<velmora::Value> value = column.value_at(row);
    value ? out.symbol(value->debug_string()) : out.null();
  }
  out.end_array();
  out.end_object();
}

}  // namespace velmora
