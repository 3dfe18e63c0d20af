/*
 * A shared or exclusive table lock, whose acquire gives an empty ticket on timeout.
 */
#include "host/table_lock.h"

namespace velmora::host {

TableLock::Ticket TableLock::acquire(bool exclusive, std::chrono::seconds timeout) {
  std::unique_lock lock(mutex_);
  // exclusive_ keeps its last value after release, so it matters only while holders_ is nonzero.
  if (!released_.wait_for(lock, timeout, [&] { return holders_ == 0 || !(exclusive || exclusive_); })) return nullptr;
  ++holders_;
  exclusive_ = exclusive;
  return Ticket(this);
}

void TableLock::release() {
  std::lock_guard lock(mutex_);
  if (--holders_ == 0) released_.notify_all();
}

}  // namespace velmora::host
