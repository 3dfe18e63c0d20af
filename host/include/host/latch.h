// Latches of pages and indexes, and events.
//
// A latch lets readers in whenever no writer holds it, even if one waits. A reader can therefore take it twice, and
// never waits behind a writer that is itself waiting for a stalled reader.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace velmora::host {

class PageLatch {
 public:
  void s_lock();
  void s_unlock();
  void x_lock();
  void x_unlock();

 private:
  static constexpr uint32_t kExclusive = 1u << 31;
  static constexpr uint32_t kWaiters = 1u << 30;

  /// Sleeps until the state is no longer `seen`, and gives the new one.
  uint32_t wait(uint32_t seen);

  /// The two flags, and the number of readers.
  std::atomic<uint32_t> state_ = 0;
};

/// Protects the shape of a tree. Every search takes it, so readers are counted per thread, in cache lines of their
/// own. A shared latch may be released by another thread than the one that took it.
class IndexLatch {
 public:
  void lock_shared();
  void unlock_shared();
  void lock();
  void unlock();
  /// Whether some thread wants the latch exclusively.
  bool has_waiters() const { return waiters_.load(std::memory_order_relaxed); }

 private:
  struct alignas(64) ReaderCount {
    std::atomic<int64_t> value = 0;
  };

  std::atomic<int64_t>& own_count();
  void set_exclusive(bool exclusive);

  std::array<ReaderCount, 16> readers_;
  std::atomic<bool> exclusive_ = false;
  std::atomic<bool> waiters_ = false;
  /// Changes when a reader leaves while a writer waits.
  std::atomic<uint32_t> departures_ = 0;
  std::mutex writer_mutex_;
};

/// A flag to wait for. A wait with the count that `reset` gave ends at any later `set`, even if the event was reset
/// again in between.
class os_event {
 public:
  void set();
  int64_t reset();
  void wait(int64_t signal_count);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool is_set_ = false;
  int64_t signal_count_ = 0;
};

}  // namespace velmora::host
