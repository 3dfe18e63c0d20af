/*
 * Decides how a column's values are held in memory and how they compare. `choose_storage` derives
 * the storage and width from the declared type, and has to run before code that relies on them.
 * Identifiers are compared and lowered here too, apart from any column's collation.
 */
#include "host/column.h"

#include <algorithm>
#include <bit>

#include "compare.h"

namespace velmora::host {
namespace {

// Changes ASCII letters only, whatever the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

Storage storage_of(const ColumnDef& column) {
  switch (column.type) {
    case FieldType::kInteger: {
      const auto narrowest = std::to_underlying(column.is_unsigned ? Storage::kUInt8 : Storage::kInt8);
      // Relies on the enumerators of each signedness following one another by doubling width.
      // Lengths 1, 2, 4 and 8 add 0, 1, 2 and 3; a length of 3 adds 2 and so gets four bytes.
      return static_cast<Storage>(narrowest + std::bit_width(column.length - 1));
    }
    case FieldType::kFloat: return Storage::kFloat;
    case FieldType::kDouble: return Storage::kDouble;
    case FieldType::kDecimal: return column.length <= kMaxScaledDigits ? Storage::kInt64 : Storage::kDecimalWords;
    case FieldType::kDate: return Storage::kInt32;
    case FieldType::kTime:
    case FieldType::kDatetime:
    case FieldType::kTimestamp: return Storage::kInt64;
    default: return Storage::kBytes;
  }
}

}  // namespace

void ColumnDef::choose_storage() {
  storage = storage_of(*this);
  if (is_number(storage)) {
    width = visit_number(storage, [](auto zero) { return sizeof zero; });
  } else if (storage == Storage::kDecimalWords) {
    // The digits before and after the decimal point fill separate words.
    width = sizeof(int32_t) * (words_for_digits(length - scale) + words_for_digits(scale));
  } else {
    // With a charset the length counts characters: 10 of up to 4 bytes need 40. A blob's length is
    // taken as bytes.
    width = charset && type != FieldType::kBlob ? length * my_collation_traits(charset).max_char_bytes : length;
  }
}

int cmp_data_data(const ColumnDef& column, dfield_t a, dfield_t b) { return compare_values(column, a, b); }

int compare_bytes(const ColumnDef& column, dfield_t a, dfield_t b) {
  if (column.charset) return my_strnncoll(column.charset, a.data, a.size, b.data, b.size);
  if (column.is_string()) return a.bytes().compare(b.bytes());
  // What remains is compared word by word, the first difference deciding. Both values must have
  // the size of `a`.
  for (size_t word = 0; word < a.size; word += sizeof(int32_t)) {
    if (const int order = compare_as<int32_t>(a.data + word, b.data + word)) return order;
  }
  return 0;
}

int innobase_strcasecmp(std::string_view a, std::string_view b) {
  const auto [in_a, in_b] = std::ranges::mismatch(a, b, {}, lower, lower);
  // One name is a prefix of the other, or they are equal: "ab" against "abc" gives 0 - 1 = -1,
  // equal names 0.
  if (in_a == a.end() || in_b == b.end()) return (in_a != a.end()) - (in_b != b.end());
  return lower(*in_a) - lower(*in_b);
}

std::string to_lower_case(std::string_view identifier) {
  std::string result(identifier);
  std::ranges::transform(result, result.begin(), lower);
  return result;
}

}  // namespace velmora::host
