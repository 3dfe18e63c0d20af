// The order of stored values and of records, inline for the searches and sorts that spend their time in it.
#pragma once

#include "host/record.h"

namespace velmora::host {

template <class T>
int compare_as(const char* a, const char* b) {
  const T left = read_unaligned<T>(a), right = read_unaligned<T>(b);
  return (left > right) - (left < right);
}

/// For the forms that are not a single number.
int compare_bytes(const ColumnDef& column, dfield_t a, dfield_t b);

[[gnu::always_inline]] inline int compare_values(const ColumnDef& column, dfield_t a, dfield_t b) {
  if (a.is_null() || b.is_null()) return b.is_null() - a.is_null();
  if (!is_number(column.storage)) return compare_bytes(column, a, b);
  return visit_number(column.storage, [&]<class T>(T) { return compare_as<T>(a.data, b.data); });
}

[[gnu::always_inline]] inline int compare_key(const RecordLayout& layout, const dtuple_t& key, const rec_t* rec) {
  if (*rec & kRecMinimum) return 1;
  for (size_t i = 0; i < key.size(); ++i) {
    if (const int order = compare_values(*layout[i].column, key[i], layout[i].value_in(rec))) return order;
  }
  return 0;
}

/// Compares the first `n_fields` fields of two records.
inline int compare_records(const RecordLayout& layout, const rec_t* a, const rec_t* b, size_t n_fields) {
  for (const RecordField& field : layout.fields().first(n_fields)) {
    if (const int order = compare_values(*field.column, field.value_in(a), field.value_in(b))) return order;
  }
  return 0;
}

}  // namespace velmora::host
