#include "plan/motion/peer_frame.h"

#include "column/byte_stream.h"
#include "column/mutable_array.h"
#include "typ/decimal/byte_form.h"

namespace velmora {
namespace {

/// A partial sum of no rows is a cell without bytes.
bool can_stay(std::string_view cell) { return cell.empty() || is_canonical_decimal(cell); }

bool all_canonical(const BinaryArray& values) {
  for (size_t row = 0; row < values.len(); ++row) {
    if (values.is_valid(row) && !can_stay(values[row])) return false;
  }
  return true;
}

Status make_canonical(Column& decimals) {
  const BinaryArray& values = decimals.as_binary();
  if (all_canonical(values)) return {};

  MutableBinaryArray rewritten;
  for (size_t row = 0; row < values.len(); ++row) {
    if (!values.is_valid(row)) {
      rewritten.push_null();
    } else if (can_stay(values[row])) {
      rewritten.push(values[row]);
    } else if (const auto canonical = canonical_decimal(values[row])) {
      rewritten.push(*canonical);
    } else {
      return internal_error("the peer sent an invalid DECIMAL: {}", canonical.error());
    }
  }
  decimals = Column(ColumnType::DECIMAL, rewritten.freeze());
  return {};
}

}  // namespace

Result<TaskOutput> read_peer_frame(std::string_view body) {
  SliceSource source(body);
  TaskOutput item = TRY(TaskOutput::generic_read(source));
  // A corrupt count can make a frame seem to end early, and the rest would be rows that were silently lost.
  if (source.remaining() != 0) return internal_error("{} bytes follow the end of a frame", source.remaining());

  if (auto* data = std::get_if<DataItem>(&item)) {
    for (Column& column : data->block.columns_mut()) {
      if (column.atttype() == ColumnType::DECIMAL) TRY(make_canonical(column));
    }
  }
  return item;
}

}  // namespace velmora
