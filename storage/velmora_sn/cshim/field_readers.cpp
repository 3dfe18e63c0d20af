#include "cshim/field_readers.h"

#include "cshim/calendar.h"

namespace velmora::storage {

bool read_field_int(const FieldValue& value, int64_t* out) {
  if (value) *out = value->val_int();
  return !value;
}

bool read_field_real(const FieldValue& value, double* out) {
  if (value) *out = value->val_real();
  return !value;
}

bool read_field_str(const FieldValue& value, field_read_buffer& buffer, const char** str, size_t* size) {
  if (!value) return true;
  const std::string_view bytes = value->val_str(buffer.str);
  *str = bytes.data();
  *size = bytes.size();
  return false;
}

bool read_field_decimal(const FieldValue& value, field_read_buffer& buffer, bool* neg, int32_t* intg, int32_t* frac,
                        const int32_t** data) {
  if (!value) return true;
  buffer.decimal = value->val_decimal();
  *neg = buffer.decimal.sign;
  *intg = static_cast<int32_t>(host::words_for_digits(buffer.decimal.intg));
  *frac = static_cast<int32_t>(host::words_for_digits(buffer.decimal.frac));
  *data = buffer.decimal.buf.data();
  return false;
}

bool read_field_date(const FieldValue& value, int32_t* out) {
  if (value) *out = Calendar().days(host::packed_date_of(value->val_date_temporal()));
  return !value;
}

bool read_field_time(const FieldValue& value, int64_t* out) {
  if (value) *out = host::clock_micros(host::TIME_from_longlong_time_packed(value->val_time_temporal()));
  return !value;
}

bool read_field_datetime(const FieldValue& value, int64_t* out) {
  if (value) *out = Calendar().micros(value->val_date_temporal());
  return !value;
}

}  // namespace velmora::storage
