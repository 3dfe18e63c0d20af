// The lock of a whole table: many readers or one writer, with a timed wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace velmora::host {

class TableLock {
  struct Release {
    void operator()(TableLock* lock) const { lock->release(); }
  };

 public:
  /// Holds the lock until it is destroyed, on whichever thread.
  using Ticket = std::unique_ptr<TableLock, Release>;

  /// An empty ticket when the lock was not to be had in time.
  Ticket acquire(bool exclusive, std::chrono::seconds timeout);

 private:
  void release();

  std::mutex mutex_;
  std::condition_variable released_;
  size_t holders_ = 0;
  bool exclusive_ = false;
};

}  // namespace velmora::host
