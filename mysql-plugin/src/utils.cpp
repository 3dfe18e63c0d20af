/*
 * Copies columns from a storage batch into the engine's builders, and checks or repairs the text
 * that passes between the two. The builder's type selects the reader; strings and decimals are
 * read as a whole column where the batch allows it and field by field otherwise. In whole-column
 * reads the null flags are appended before the values, because the current array length marks
 * where the batch begins.
 */
#include "utils.h"

#include <vector>

#include "base/panic.h"
#include "base/scope.h"
#include "base/utf8.h"
#include "cshim/cursor.h"
#include "typ/decimal/decimal.h"

namespace velmora {
namespace {

/// One column of a batch.
class ColumnSource {
 public:
  ColumnSource(uintptr_t batch, unsigned field_idx)
      : batch_(batch), field_idx_(field_idx), n_rows_(pread_n_tuples(batch)) {}

  template <class T>
  void fill(MutableColumn& builder, void (*read)(uintptr_t, unsigned, T*)) const {
    fill(builder.typed_array<MutableArray<T>>(), read);
  }

  // Read as 64-bit integers, where anything but 0 is true: 0, 1, -5 gives false, true, true.
  void fill_booleans(MutableBooleanArray& array) const {
    std::vector<int64_t> values(n_rows_);
    pread_column_int64(batch_, field_idx_, values.data());
    mark_nulls(array);
    array.values().extend(Bitmap::from_predicate(n_rows_, [&](size_t row) { return values[row] != 0; }));
  }

  // In the packed form row i spans offsets[i] to offsets[i + 1], hence one offset more than there
  // are rows. Without it each field is fetched by itself, and a result of true means null.
  void fill_strings(MutableBinaryArray& array) const {
    const int32_t* offsets = nullptr;
    const char* bytes = nullptr;
    if (pread_column_str(batch_, field_idx_, &offsets, &bytes)) {
      mark_nulls(array);
      return array.extend_packed({offsets, n_rows_ + 1}, bytes);
    }
    for (unsigned row = 0; row < n_rows_; ++row) {
      size_t size = 0;
      pread_field_str(batch_, field_idx_, row, &bytes, &size) ? array.push_null() : array.push({bytes, size});
    }
  }

  // With a scale of 0 or more the column can be read as scaled integers, 12.34 at scale 2 being
  // 1234. If the scale is negative or the builder offers no scaled array for it, each row is
  // converted through Decimal into the binary array instead.
  void fill_decimals(MutableColumn& builder) const {
    const int scale = pread_column_scale(batch_, field_idx_);
    if (auto* scaled = scale >= 0 ? builder.scaled_array(scale) : nullptr) return fill(*scaled, pread_column_scaled);

    auto& array = builder.typed_array<MutableBinaryArray>();
    Scope scope;
    for (unsigned row = 0; row < n_rows_; ++row) {
      scope.reset();
      const std::optional<Decimal> decimal = decimal_at(row, scope);
      decimal ? array.push(decimal->to_value().unwrap_decimal()) : array.push_null();
    }
  }

 private:
  template <class T>
  void fill(MutableArray<T>& array, void (*read)(uintptr_t, unsigned, T*)) const {
    // Null rows take a slot among the values too, so that values and validity stay aligned by row.
    mark_nulls(array);
    read(batch_, field_idx_, array.values().grow(n_rows_).data());
  }

  /// Before the values are appended.
  template <class T>
  void mark_nulls(MutableArray<T>& array) const {
    // The source flags nulls, the builder flags valid rows, so the sense is turned round: 0, 1, 0
    // becomes valid, null, valid. No flags at all means no nulls in this batch, and validity is
    // left as it is.
    const uint8_t* nulls = pread_column_nulls(batch_, field_idx_);
    if (!nulls) return;
    array.validity().extend(array.len(), Bitmap::from_predicate(n_rows_, [=](size_t row) { return nulls[row] == 0; }));
  }

  std::optional<Decimal> decimal_at(unsigned row, Scope& scope) const {
    bool negative = false;
    int32_t intg = 0, frac = 0;
    const int32_t* words = nullptr;
    if (pread_field_decimal(batch_, field_idx_, row, &negative, &intg, &frac, &words)) return std::nullopt;
    // Integer and fraction words lie in one run: with intg 2 and frac 1, words 0 and 1 are the
    // integer part and word 2 the fraction.
    return Decimal::from_my_decimal(negative, {words, words + intg}, {words + intg, words + intg + frac}, scope);
  }

  uintptr_t batch_;
  unsigned field_idx_;
  size_t n_rows_;
};

}  // namespace

void fill_column(MutableColumn& builder, uintptr_t batch, unsigned field_idx) {
  const ColumnSource source(batch, field_idx);
  using enum ColumnType;
  switch (builder.atttype()) {
    case BOOL: return source.fill_booleans(builder.typed_array<MutableBooleanArray>());
    case INT2: return source.fill(builder, pread_column_int16);
    case INT4: return source.fill(builder, pread_column_int32);
    case INT8: return source.fill(builder, pread_column_int64);
    case FLOAT4: return source.fill(builder, pread_column_float);
    case FLOAT8: return source.fill(builder, pread_column_double);
    case DECIMAL: return source.fill_decimals(builder);
    case DATE: return source.fill(builder, pread_column_date);
    case TIME: return source.fill(builder, pread_column_time);
    case TIMESTAMP:
    case TIMESTAMPTZ: return source.fill(builder, pread_column_datetime);
    case BINARY: return source.fill_strings(builder.typed_array<MutableBinaryArray>());
    case INTERVAL: panic("not implemented: read an INTERVAL from a table");
  }
}

Result<std::string> to_cstring(std::string_view text) {
  // Positions count from 0, so a NUL after "ab" is reported at position 2.
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) return internal_error("nul byte found in provided data at position: {}", nul);
  return std::string(text);
}

std::string to_ident(const char* name) { return to_utf8_lossy(name); }

std::string message_to_string(std::span<const char> buffer) {
  const std::string_view text(buffer.data(), buffer.size());
  const size_t nul = text.find('\0');
  return nul == std::string_view::npos ? "" : to_utf8_lossy(text.substr(0, nul));
}

}  // namespace velmora
