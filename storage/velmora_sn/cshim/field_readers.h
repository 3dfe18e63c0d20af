// From the host's values to the encodings of the flat interface, for the rows of cursors and of batches alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/datum.h"

namespace velmora::storage {

/// What the last string and decimal that were read point into.
struct field_read_buffer {
  std::string str;
  host::my_decimal decimal;
};

/// Absent for NULL.
using FieldValue = std::optional<host::Datum>;

// Each gives true, and writes nothing, for NULL.
bool read_field_int(const FieldValue& value, int64_t* out);
bool read_field_real(const FieldValue& value, double* out);
bool read_field_str(const FieldValue& value, field_read_buffer& buffer, const char** str, size_t* size);
bool read_field_decimal(const FieldValue& value, field_read_buffer& buffer, bool* neg, int32_t* intg, int32_t* frac,
                        const int32_t** data);
bool read_field_date(const FieldValue& value, int32_t* out);
bool read_field_time(const FieldValue& value, int64_t* out);
bool read_field_datetime(const FieldValue& value, int64_t* out);

}  // namespace velmora::storage
