// Idle resources kept for reuse, such as the open connections to one server, and the closing of those that nobody has
// taken for a while. A connection kept for ever holds a descriptor, and a session on the server, for ever.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/timer_queue.h"

namespace velmora {

/// How long a connection may stay idle before it is closed.
inline constexpr Clock::duration kMaxIdleTime = std::chrono::minutes(5);
/// How often the idle ones are looked at, while there are any.
inline constexpr Clock::duration kIdleSweepPeriod = std::chrono::seconds(30);

/// The one handed back last is taken first, so those at the bottom are the ones idle longest. Not thread-safe.
template <class T>
class IdleStack {
 public:
  bool empty() const { return idle_.empty(); }
  size_t size() const { return idle_.size(); }

  void put(T item, Clock::time_point now) { idle_.emplace_back(std::move(item), now); }

  /// The one handed back last, if any.
  std::optional<T> take() {
    if (idle_.empty()) return std::nullopt;
    T item = std::move(idle_.back().first);
    idle_.pop_back();
    return item;
  }

  /// Takes out those handed back before `since`, to be closed.
  std::vector<T> take_idle_since(Clock::time_point since) {
    const auto fresh = std::ranges::find_if(idle_, [&](const auto& entry) { return entry.second >= since; });
    std::vector<T> stale;
    stale.reserve(fresh - idle_.begin());
    for (auto entry = idle_.begin(); entry != fresh; ++entry) stale.push_back(std::move(entry->first));
    idle_.erase(idle_.begin(), fresh);
    return stale;
  }

 private:
  std::vector<std::pair<T, Clock::time_point>> idle_;  // in the order they were handed back
};

/// Closes the idle resources of a cache that have stayed idle too long: every `kIdleSweepPeriod`, from the first that
/// is handed back until none is idle. It must live as long as the process, as the caches do.
class IdleSweeper {
 public:
  /// `close_idle_since` takes out and closes those handed back before the time that it is given, and tells whether any
  /// stay idle. It runs on the workers, and must not block.
  explicit IdleSweeper(std::function<bool(Clock::time_point)> close_idle_since)
      : close_idle_since_(std::move(close_idle_since)) {}

  /// To be called after a resource has been handed back: starts the sweeps unless they are due already.
  void arm();

  /// One sweep at `now`, which a test may set later than the clock.
  void sweep(Clock::time_point now) const { close_idle_since_(now - kMaxIdleTime); }

 private:
  /// Whether the sweeps go on.
  bool sweep_and_rearm(Clock::time_point now);

  const std::function<bool(Clock::time_point)> close_idle_since_;
  std::atomic<bool> due_ = false;
};

}  // namespace velmora
