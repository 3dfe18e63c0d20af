// The `pread_` functions of the flat interface.

#include <algorithm>
#include <array>

#include "cshim/calendar.h"
#include "cshim/cursor.h"
#include "cshim/row_batch.h"

using namespace velmora::storage;

namespace {

// Gives access to a batch, whose handle is the ctx argument, by single fields or by whole columns.
// The column functions convert the stored values in one loop when their type allows it, and
// otherwise fetch and convert each field in turn. They write one value per row, so the output
// needs room for pread_n_tuples values, and nulls are learned separately from pread_column_nulls.
// A column that the batch does not store counts as null in every row, which the constant array
// here expresses for the largest batch.
constexpr auto kAllNull = [] {
  std::array<uint8_t, kMaxBatchRows> flags;
  flags.fill(1);
  return flags;
}();

/// One column of a batch, to be converted as a whole.
class ColumnReader {
 public:
  ColumnReader(uintptr_t ctx, unsigned field_idx)
      : batch_(RowBatch::from_handle(ctx)), field_idx_(field_idx), stored_(batch_.column(field_idx)) {}

  // False also for a column that is not stored. The callers rely on this: convert and cast use
  // stored_ unchecked, so a column without storage has to end up in read_each.
  bool has_type(FieldType type) const { return stored_ && stored_->column().type == type; }

  /// For a column whose stored values are of type `Stored`.
  template <class Stored, class T, class Convert>
  void convert(T* __restrict out, Convert convert_one) const {
    const char* __restrict values = stored_->values();
    const size_t n_rows = batch_.n_rows();
    for (size_t row = 0; row < n_rows; ++row) {
      out[row] = convert_one(read_unaligned<Stored>(values + row * sizeof(Stored)));
    }
    if (const uint8_t* nulls = stored_->nulls()) {
      for (size_t row = 0; row < n_rows; ++row) out[row] = nulls[row] ? 0 : out[row];
    }
  }

  /// For a column that is stored as numbers of any kind, which go by way of `Wide`.
  template <class Wide, class T>
  void cast(T* out) const {
    visit_number(stored_->column().storage, [&]<class Stored>(Stored) {
      convert<Stored>(out, [](Stored value) { return static_cast<T>(static_cast<Wide>(value)); });
    });
  }

  /// For any column.
  template <class Wide, class T>
  void read_each(T* out, bool (*read_field)(const FieldValue&, Wide*)) const {
    for (size_t row = 0; row < batch_.n_rows(); ++row) {
      Wide value = 0;
      read_field(batch_.value(field_idx_, row), &value);
      out[row] = static_cast<T>(value);
    }
  }

  template <class T>
  void read_integers(T* out) const {
    // The type is tested, not the storage: a decimal may be stored as a scaled integer, and a
    // plain cast would turn 12.34 into 1234.
    has_type(FieldType::kInteger) ? cast<int64_t>(out) : read_each(out, read_field_int);
  }

  template <class T>
  void read_reals(T* out) const {
    const bool is_plain = has_type(FieldType::kDouble) || has_type(FieldType::kFloat) || has_type(FieldType::kInteger);
    is_plain ? cast<double>(out) : read_each(out, read_field_real);
  }

 private:
  const RowBatch& batch_;
  unsigned field_idx_;
  const StoredColumn* stored_;
};

FieldValue value_of(uintptr_t ctx, unsigned field_idx, unsigned nr) {
  return RowBatch::from_handle(ctx).value(field_idx, nr);
}

}  // namespace

uint64_t pread_n_tuples(uintptr_t ctx) { return RowBatch::from_handle(ctx).n_rows(); }

bool pread_field_int(uintptr_t ctx, unsigned field_idx, unsigned nr, int64_t* val) {
  return read_field_int(value_of(ctx, field_idx, nr), val);
}

bool pread_field_real(uintptr_t ctx, unsigned field_idx, unsigned nr, double* val) {
  return read_field_real(value_of(ctx, field_idx, nr), val);
}

// The string and decimal readers are handed the same buffer of the batch, so use the result before
// the next such call on that batch.
bool pread_field_str(uintptr_t ctx, unsigned field_idx, unsigned nr, const char** str, size_t* size) {
  return read_field_str(value_of(ctx, field_idx, nr), RowBatch::from_handle(ctx).field_buffer(), str, size);
}

bool pread_field_decimal(uintptr_t ctx, unsigned field_idx, unsigned nr, bool* neg, int32_t* intg, int32_t* frac,
                         const int32_t** data) {
  field_read_buffer& buffer = RowBatch::from_handle(ctx).field_buffer();
  return read_field_decimal(value_of(ctx, field_idx, nr), buffer, neg, intg, frac, data);
}

bool pread_field_date(uintptr_t ctx, unsigned field_idx, unsigned nr, int32_t* date) {
  return read_field_date(value_of(ctx, field_idx, nr), date);
}

bool pread_field_time(uintptr_t ctx, unsigned field_idx, unsigned nr, int64_t* time) {
  return read_field_time(value_of(ctx, field_idx, nr), time);
}

bool pread_field_datetime(uintptr_t ctx, unsigned field_idx, unsigned nr, int64_t* datetime) {
  return read_field_datetime(value_of(ctx, field_idx, nr), datetime);
}

// Returns nullptr for a stored column without null flags, which means that no row is null.
// Otherwise a nonzero flag marks a null.
const uint8_t* pread_column_nulls(uintptr_t ctx, unsigned field_idx) {
  const StoredColumn* stored = RowBatch::from_handle(ctx).column(field_idx);
  return stored ? stored->nulls() : kAllNull.data();
}

void pread_column_int16(uintptr_t ctx, unsigned field_idx, int16_t* out) {
  ColumnReader(ctx, field_idx).read_integers(out);
}

void pread_column_int32(uintptr_t ctx, unsigned field_idx, int32_t* out) {
  ColumnReader(ctx, field_idx).read_integers(out);
}

void pread_column_int64(uintptr_t ctx, unsigned field_idx, int64_t* out) {
  ColumnReader(ctx, field_idx).read_integers(out);
}

void pread_column_float(uintptr_t ctx, unsigned field_idx, float* out) { ColumnReader(ctx, field_idx).read_reals(out); }

void pread_column_double(uintptr_t ctx, unsigned field_idx, double* out) {
  ColumnReader(ctx, field_idx).read_reals(out);
}

void pread_column_date(uintptr_t ctx, unsigned field_idx, int32_t* out) {
  const ColumnReader column(ctx, field_idx);
  // Columns of other types go through the general field conversion. Dates are stored packed and
  // need only the calendar's table, made available once per column.
  if (!column.has_type(FieldType::kDate)) return column.read_each(out, read_field_date);
  column.convert<int32_t>(out, [calendar = Calendar()](int32_t packed) { return calendar.days(packed); });
}

void pread_column_time(uintptr_t ctx, unsigned field_idx, int64_t* out) {
  const ColumnReader column(ctx, field_idx);
  // A stored TIME already is the number wanted, so no calendar is involved.
  column.has_type(FieldType::kTime) ? column.cast<int64_t>(out) : column.read_each(out, read_field_time);
}

void pread_column_datetime(uintptr_t ctx, unsigned field_idx, int64_t* out) {
  const ColumnReader column(ctx, field_idx);
  // Both types are stored in the same packed form and share one conversion.
  if (!column.has_type(FieldType::kDatetime) && !column.has_type(FieldType::kTimestamp)) {
    return column.read_each(out, read_field_datetime);
  }
  column.convert<int64_t>(out, [calendar = Calendar()](int64_t packed) { return calendar.micros(packed); });
}

// Tells whether pread_column_scaled may be used: -1 means no. Plain integers qualify as well as
// scaled decimals, except unsigned 64-bit ones, whose upper half does not fit the signed output.
int pread_column_scale(uintptr_t ctx, unsigned field_idx) {
  const StoredColumn* stored = RowBatch::from_handle(ctx).column(field_idx);
  if (!stored) return -1;
  const ColumnDef& column = stored->column();
  const bool is_scaled_integer = column.type == FieldType::kInteger && column.storage != Storage::kUInt64;
  return column.is_scaled_decimal() || is_scaled_integer ? column.scale : -1;
}

// Call it only after pread_column_scale has given 0 or more, since there is no fallback for a
// column that is not stored or not numeric.
void pread_column_scaled(uintptr_t ctx, unsigned field_idx, int64_t* out) {
  ColumnReader(ctx, field_idx).cast<int64_t>(out);
}

// On success both pointers lead into the batch's own column, without a copy, and are valid no
// longer than the batch. On false they are left unset and the caller reads field by field.
bool pread_column_str(uintptr_t ctx, unsigned field_idx, const int32_t** offsets, const char** bytes) {
  const StoredColumn* stored = RowBatch::from_handle(ctx).column(field_idx);
  if (!stored || !stored->column().is_string()) return false;
  *offsets = stored->offsets();
  *bytes = stored->blob_heap();
  return true;
}
