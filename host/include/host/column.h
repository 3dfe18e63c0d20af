// Column definitions, and the form in which each type's values are stored.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "ctype_lib/ctype_lib.h"

namespace velmora::host {

enum class FieldType : uint8_t {
  kInteger,
  kFloat,
  kDouble,
  kDecimal,
  kDate,
  kTime,
  kDatetime,
  kTimestamp,
  kChar,     ///< CHAR and BINARY
  kVarchar,  ///< VARCHAR and VARBINARY
  kBlob,     ///< the TEXT and BLOB families
};

/// A stored value is the same bytes in a record, a row and a key image. Temporal types are stored as their packed
/// integers (temporal.h), and a DECIMAL of at most 18 digits as its value times 10^scale.
enum class Storage : uint8_t {
  kInt8,
  kInt16,
  kInt32,
  kInt64,
  kUInt8,
  kUInt16,
  kUInt32,
  kUInt64,
  kFloat,
  kDouble,
  kDecimalWords,  ///< 32-bit words of nine digits each, every one with the number's sign
  kBytes,         ///< the only form of variable length
};

inline constexpr unsigned kMaxScaledDigits = 18;
inline constexpr unsigned kDigitsPerWord = 9;

constexpr unsigned words_for_digits(unsigned digits) { return (digits + kDigitsPerWord - 1) / kDigitsPerWord; }

struct ColumnDef {
  std::string name;
  FieldType type = FieldType::kInteger;
  /// Bytes of an integer or a BLOB, digits of a DECIMAL, characters of a CHAR or VARCHAR.
  uint32_t length = 0;
  /// Digits after the point, of a DECIMAL or of the seconds of a temporal type.
  uint8_t scale = 0;
  bool is_unsigned = false;
  bool nullable = false;
  bool is_virtual = false;
  /// Null for all but text.
  CHARSET_INFO* charset = nullptr;

  // Derived from the above by `choose_storage`.
  Storage storage = Storage::kInt32;
  /// The size of a stored value; for Storage::kBytes, the greatest size.
  uint32_t width = 0;

  void choose_storage();
  bool is_string() const { return storage == Storage::kBytes; }
  bool is_scaled_decimal() const { return type == FieldType::kDecimal && storage == Storage::kInt64; }
};

/// A stored value, or NULL. It does not own its bytes.
struct dfield_t {
  const char* data;
  size_t size;

  static dfield_t null() { return {nullptr, 0}; }
  static dfield_t of(std::string_view bytes) { return {bytes.data() ? bytes.data() : "", bytes.size()}; }
  bool is_null() const { return data == nullptr; }
  std::string_view bytes() const { return {data, size}; }
};

/// Stored values are not aligned.
template <class T>
T read_unaligned(const char* source) {
  T value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

template <class T>
void write_unaligned(char* target, T value) {
  std::memcpy(target, &value, sizeof value);
}

inline bool is_number(Storage storage) { return storage < Storage::kDecimalWords; }

/// Calls `visitor` with a zero of the C++ type of `storage`, which must satisfy `is_number`.
template <class Visitor>
decltype(auto) visit_number(Storage storage, Visitor&& visitor) {
  switch (storage) {
    case Storage::kInt8: return visitor(int8_t{});
    case Storage::kInt16: return visitor(int16_t{});
    case Storage::kInt32: return visitor(int32_t{});
    case Storage::kInt64: return visitor(int64_t{});
    case Storage::kUInt8: return visitor(uint8_t{});
    case Storage::kUInt16: return visitor(uint16_t{});
    case Storage::kUInt32: return visitor(uint32_t{});
    case Storage::kUInt64: return visitor(uint64_t{});
    case Storage::kFloat: return visitor(float{});
    case Storage::kDouble: return visitor(double{});
    default: std::unreachable();
  }
}

/// Negative, zero or positive as `a` sorts before, with or after `b`: NULL first, text by the column's collation.
int cmp_data_data(const ColumnDef& column, dfield_t a, dfield_t b);

/// Compares identifiers, without regard to the case of ASCII letters.
int innobase_strcasecmp(std::string_view a, std::string_view b);
std::string to_lower_case(std::string_view identifier);

}  // namespace velmora::host
