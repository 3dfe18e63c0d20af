// The benchmark's queries as the plan fragments that a compute node would send. Each has an SQL twin of its name.
#pragma once

#include <string>
#include <vector>

#include "dataset.h"

namespace velmora::bench {

struct Fragment {
  std::string name;
  std::string plan;
  uint64_t input_rows;  // in the tables that it scans
};

/// The offset in the twin of the full sort, and the one that takes its place in a data set of another size.
inline constexpr uint64_t kLateRowAtScale1 = 5'900'000;
inline uint64_t late_row(const Dataset& data) { return kLateRowAtScale1 * data.customers / 150'000; }

std::vector<Fragment> fragments(const Dataset& data, uint64_t threads);

}  // namespace velmora::bench
