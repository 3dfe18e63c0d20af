// Decoding the frames in which a node sends results and failures. The first byte says what a frame holds:
//
//   0  data   a u64 that only matters between nodes, the number of columns as a u64, the columns
//   1  error  a length (u64, big-endian), an error as JSON
//   2  text   a length (u64, big-endian), the report of a panic
//
// Every other integer is little-endian, and nothing is aligned. A malformed frame throws std::runtime_error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace example {

struct Column {
  std::string_view type;
  std::vector<std::string> cells;  // as text, with "NULL" for NULL
};

/// The columns of a data frame, which are equally long.
std::vector<Column> decode_block(std::string_view frame);

/// The message of an error frame or a text frame.
std::string decode_failure(std::string_view frame);

}  // namespace example
