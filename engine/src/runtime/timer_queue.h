// Deadlines, served by one thread of their own so that busy workers cannot delay them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace velmora {

using Clock = std::chrono::steady_clock;

class TimerQueue {
 public:
  using Id = std::pair<Clock::time_point, uint64_t>;

  TimerQueue();
  ~TimerQueue() { stop(); }

  /// The callback runs under the queue's lock: it may post a coroutine, and little else.
  Id add(Clock::time_point deadline, std::function<void()> callback);

  /// Once this returns, the callback is not running and never will.
  void cancel(Id timer);

  /// Runs every pending callback now.
  void expire_all();

  void stop();

 private:
  void serve();
  void expire_until(Clock::time_point now);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<Id, std::function<void()>> timers_;
  uint64_t next_serial_ = 0;
  Clock::time_point wake_at_ = Clock::time_point::max();
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace velmora
