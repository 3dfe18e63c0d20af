// The requests that the plan fuzzer starts from. Each is a JSON array of a plan, a configuration and parameters.
#pragma once

#include <string>
#include <vector>

namespace velmora::fuzz {

/// Gives the host in this process the tables that the seeds read.
void add_seed_tables();

/// Covers the examples and every kind of plan node, operator and aggregate. Panics if a kind of plan node is missing.
std::vector<std::string> plan_seeds();

}  // namespace velmora::fuzz
