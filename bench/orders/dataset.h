// An order-entry data set shaped like TPC-H, in the host's table format. The same scale always gives the same rows.
#pragma once

#include <cstdint>
#include <filesystem>

namespace velmora::bench {

inline constexpr const char* kSchema = "sales";

/// The number of rows of each table. Scale 1 has 150,000 customers, 1.5 million orders and 6 million line items.
struct Dataset {
  /// Writes the tables to `tables`/sales, unless they are there already.
  static Dataset generate(double scale, const std::filesystem::path& tables);

  uint64_t customers = 0;
  uint64_t orders = 0;
  uint64_t lineitems = 0;
};

}  // namespace velmora::bench
