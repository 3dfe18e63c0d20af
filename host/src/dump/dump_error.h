// What is wrong with a dump file, and where.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace velmora::host {

struct DumpError : std::runtime_error {
  DumpError(size_t where, const std::string& reason) : std::runtime_error(reason), offset(where) {}

  /// In bytes from the start of the file; lines are counted only when there is something to report.
  size_t offset;
};

}  // namespace velmora::host
