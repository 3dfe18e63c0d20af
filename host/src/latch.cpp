/*
 * Lets threads wait for each other in three ways. PageLatch packs the number of readers and two
 * flags into one atomic word. IndexLatch spreads its readers over several counters, which a writer
 * has to add up. os_event counts its signals, so that a waiter can tell whether one came since it
 * last looked.
 */
#include "host/latch.h"

namespace velmora::host {

void PageLatch::s_lock() {
  uint32_t state = state_.load(std::memory_order_relaxed);
  do {
    while (state & kExclusive) state = wait(state);
  } while (!state_.compare_exchange_weak(state, state + 1, std::memory_order_acquire, std::memory_order_relaxed));
}

void PageLatch::s_unlock() {
  // fetch_sub gives the old value, so this holds just for the last reader to leave while someone
  // waits.
  if (state_.fetch_sub(1, std::memory_order_release) == (kWaiters | 1)) state_.notify_all();
}

// Taking the latch keeps kWaiters, so x_unlock() still knows that it has to wake others.
void PageLatch::x_lock() {
  uint32_t state = state_.load(std::memory_order_relaxed);
  do {
    while (state & ~kWaiters) state = wait(state);
  } while (
      !state_.compare_exchange_weak(state, state | kExclusive, std::memory_order_acquire, std::memory_order_relaxed));
}

void PageLatch::x_unlock() {
  if (state_.exchange(0, std::memory_order_release) & kWaiters) state_.notify_all();
}

uint32_t PageLatch::wait(uint32_t seen) {
  // Sleeps only if the flag went in on the state that was seen. If the state changed meanwhile,
  // the caller gets the new one and tries again.
  if (state_.compare_exchange_strong(seen, seen | kWaiters)) state_.wait(seen | kWaiters);
  return state_.load(std::memory_order_relaxed);
}

std::atomic<int64_t>& IndexLatch::own_count() {
  static std::atomic<size_t> threads = 0;
  thread_local const size_t thread_number = threads++;
  return readers_[thread_number % readers_.size()].value;
}

// A reader counts itself and then looks at the flag; a writer sets the flag and then adds up the counts. With
// sequentially consistent operations at least one of the two sees the other, and steps back.
void IndexLatch::lock_shared() {
  for (++own_count(); exclusive_; ++own_count()) {
    unlock_shared();
    exclusive_.wait(true);
  }
}

void IndexLatch::unlock_shared() {
  --own_count();
  // The count has to drop before this check; a writer sets waiters_ before it adds up the counts.
  if (!waiters_) return;
  ++departures_;
  departures_.notify_all();
}

void IndexLatch::lock() {
  writer_mutex_.lock();
  waiters_ = true;
  while (true) {
    // Read before the counts, so a reader that leaves after the count has changed it, and the wait
    // below returns at once.
    const uint32_t departures = departures_;
    set_exclusive(true);
    int64_t readers = 0;
    for (const ReaderCount& count : readers_) readers += count.value;
    if (readers == 0) break;
    // Readers may enter again while the writer sleeps.
    set_exclusive(false);
    departures_.wait(departures);
  }
  waiters_ = false;
}

void IndexLatch::unlock() {
  // Must come before the mutex is released, or it could clear the flag of the next writer.
  set_exclusive(false);
  writer_mutex_.unlock();
}

void IndexLatch::set_exclusive(bool exclusive) {
  exclusive_ = exclusive;
  if (!exclusive) exclusive_.notify_all();
}

void os_event::set() {
  std::lock_guard lock(mutex_);
  if (is_set_) return;
  is_set_ = true;
  ++signal_count_;
  changed_.notify_all();
}

// The result is meant for wait(): a set() that comes between the two calls changes the count, and
// wait() returns at once.
int64_t os_event::reset() {
  std::lock_guard lock(mutex_);
  is_set_ = false;
  return signal_count_;
}

void os_event::wait(int64_t signal_count) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return signal_count_ != signal_count; });
}

}  // namespace velmora::host
