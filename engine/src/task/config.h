// The settings of one query, as Prepare brings them.
#pragma once

#include <algorithm>
#include <cstdint>

#include "json/fields.h"

namespace velmora {

struct PlanConfig {
  static constexpr std::string_view type_name = "PlanConfig";
  static constexpr auto fields() {
    return std::tuple{field("instrument", &PlanConfig::instrument),
                      field("batch_size", &PlanConfig::batch_size),
                      field("hashjoin_concurrency", &PlanConfig::hashjoin_concurrency),
                      field("nestloop_concurrency", &PlanConfig::nestloop_concurrency),
                      field("aggregation_concurrency", &PlanConfig::aggregation_concurrency),
                      field("sort_concurrency", &PlanConfig::sort_concurrency),
                      field("channel_size", &PlanConfig::channel_size)};
  }

  /// The capacity to give a channel. An absurd channel_size must not switch back-pressure off.
  size_t channel_capacity() const { return std::min<uint64_t>(channel_size, 128); }

  bool instrument = false;
  uint64_t batch_size = 0;
  uint64_t hashjoin_concurrency = 0;
  uint64_t nestloop_concurrency = 0;
  uint64_t aggregation_concurrency = 0;
  uint64_t sort_concurrency = 0;
  uint64_t channel_size = 0;
};

/// How many workers to start for a concurrency that a plan or a configuration asks for.
constexpr size_t worker_count(uint64_t requested) { return std::clamp<uint64_t>(requested, 1, 64); }

}  // namespace velmora
