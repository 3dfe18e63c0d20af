// One item of a task's output, and the frame in which it leaves the process:
//
//   data   0x00, the value (u64, little-endian), the block in the stream encoding
//   error  0x01, a length (u64, big-endian), the Error as JSON
//   text   0x02, a length (u64, big-endian), UTF-8
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "base/error.h"
#include "column/datablock.h"

namespace velmora {

class ByteSource;

struct DataItem {
  uint64_t value = 0;  // travels with the block; only aggregation gives it a meaning
  DataBlock block;
};

/// The report of a panic.
struct TextItem {
  std::string text;
};

/// An alternative's index is its frame's tag.
struct TaskOutput : std::variant<DataItem, Error, TextItem> {
  using variant::variant;

  /// The data, or the failure that the item reports: its Error, or a Panic with its text.
  Result<DataItem> into_data() &&;

  /// Appends the item's frame.
  Status generic_write(std::string& frame) const;
  /// Reads one frame. Short or inconsistent input is an error; an unknown tag or a missing block is a panic.
  static Result<TaskOutput> generic_read(ByteSource& source);
};

}  // namespace velmora
