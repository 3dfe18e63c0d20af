// A bounded queue between coroutines, or between a coroutine and a plain thread: the executor's only means of passing
// work on, and so the source of all back-pressure.
//
// Senders are counted. When the last one is gone, the receiver drains what is queued and then sees the end. When the
// receiver is gone, queued items are destroyed and every send fails. Storage grows with use, so any capacity is cheap.
//
// A producer whose every item costs work may also wait to be asked: until the receiver has taken what is queued and
// waits for more. A consumer that has had enough then costs it nothing more, whatever the capacity.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include "base/panic.h"
#include "runtime/condvar.h"
#include "runtime/runtime.h"

namespace velmora {

enum class SendResult : uint8_t { Sent, Full, Closed };

/// The outcome of a receive with a time limit. Without an item and without a time-out, the channel has ended.
template <class T>
struct Received {
  std::optional<T> item;
  bool timed_out = false;
};

namespace detail {

template <class T>
struct ChannelState {
  explicit ChannelState(size_t max_items) : capacity(max_items) {}

  bool can_push() const { return closed || items.size() < capacity; }
  bool can_pop() const { return closed || !items.empty(); }
  bool is_wanted() const { return closed || (items.empty() && takers != 0); }

  /// Called by a receiver that finds nothing to take, before it waits; `take_done` once it is through waiting.
  void take_waiting(Condvar::Lock& lock) {
    if (takers++ == 0) {
      wanted.notify_all(std::move(lock));
      lock = Condvar::Lock(mutex);
    }
  }
  void take_done() { --takers; }

  SendResult push(Condvar::Lock lock, T& item) {
    if (closed) return SendResult::Closed;
    if (items.size() >= capacity) return SendResult::Full;
    items.push_back(std::move(item));
    readable.notify_one(std::move(lock));
    return SendResult::Sent;
  }

  std::optional<T> pop(Condvar::Lock lock) {
    if (items.empty()) return std::nullopt;
    std::optional<T> item = std::move(items.front());
    items.pop_front();
    writable.notify_one(std::move(lock));
    return item;
  }

  void close(Condvar::Lock lock) {
    closed = true;
    readable.notify_all(std::move(lock));
    writable.notify_all(Condvar::Lock(mutex));
    wanted.notify_all(Condvar::Lock(mutex));
  }

  std::mutex mutex;
  Condvar readable;
  Condvar writable;
  Condvar wanted;  // a receiver has begun to wait, or the channel has closed
  std::deque<T> items;
  const size_t capacity;
  std::atomic<size_t> senders = 0;
  size_t takers = 0;    // receivers waiting for an item
  bool closed = false;  // nothing more will be queued
};

}  // namespace detail

/// Copies are further senders. An empty Sender (default-constructed, moved from or reset) must not be used to send.
template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {
    if (state_) ++state_->senders;
  }
  Sender(const Sender& other) : Sender(other.state_) {}
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { reset(); }

  explicit operator bool() const { return state_ != nullptr; }

  void reset() {
    if (const auto state = std::move(state_); state && --state->senders == 0) state->close(Condvar::Lock(state->mutex));
  }

  /// Waits while the channel is full. False if it is closed.
  Async<bool> send(T item) const { co_return co_await send_until(item, std::nullopt) == SendResult::Sent; }

  /// These leave the item with the caller unless it was sent.
  Async<SendResult> send_for(T& item, Clock::duration limit) const { return send_until(item, Clock::now() + limit); }
  SendResult try_send(T& item) const { return state_->push(Condvar::Lock(state_->mutex), item); }

  /// For threads outside the run time, and those of the blocking pool.
  bool blocking_send(T item) const {
    Condvar::Lock lock(state_->mutex);
    while (!state_->can_push()) state_->writable.wait_blocking(lock);
    return state_->push(std::move(lock), item) == SendResult::Sent;
  }

  /// Queues the item even if the channel is full, and closes the channel behind it: all other sends, also those that
  /// are waiting, fail. False if it was closed already.
  bool send_last(T item) const {
    Condvar::Lock lock(state_->mutex);
    if (state_->closed) return false;
    state_->items.push_back(std::move(item));
    state_->close(std::move(lock));
    return true;
  }

  bool is_closed() const {
    const std::scoped_lock lock(state_->mutex);
    return state_->closed;
  }

  /// Waits until the receiver has taken all that is queued and waits for more. False once it has gone.
  Async<bool> wanted() const {
    Condvar::Lock lock(state_->mutex);
    while (!state_->is_wanted()) co_await state_->wanted.wait(lock);
    co_return !state_->closed;
  }

 private:
  Async<SendResult> send_until(T& item, Condvar::Deadline deadline) const {
    co_await YieldIfBusy{};
    Condvar::Lock lock(state_->mutex);
    while (!state_->can_push() && co_await state_->writable.wait(lock, deadline)) continue;
    co_return state_->push(std::move(lock), item);
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

/// There is one Receiver, but several coroutines may receive through it at once; each item goes to one of them.
template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Receiver() { close(); }

  explicit operator bool() const { return state_ != nullptr; }

  /// The next item, or nothing once the channel has ended.
  Async<std::optional<T>> recv() const {
    co_await YieldIfBusy{};
    Condvar::Lock lock(state_->mutex);
    if (!state_->can_pop()) {
      state_->take_waiting(lock);
      while (!state_->can_pop()) co_await state_->readable.wait(lock);
      state_->take_done();
    }
    co_return state_->pop(std::move(lock));
  }

  Async<Received<T>> recv_for(Clock::duration limit) const {
    const auto deadline = Clock::now() + limit;
    Condvar::Lock lock(state_->mutex);
    if (!state_->can_pop()) {
      state_->take_waiting(lock);
      while (!state_->can_pop() && co_await state_->readable.wait(lock, deadline)) continue;
      state_->take_done();
    }
    if (!state_->can_pop()) co_return {.timed_out = true};
    co_return {.item = state_->pop(std::move(lock))};
  }

  /// The next item if one is queued.
  std::optional<T> try_recv() const { return state_->pop(Condvar::Lock(state_->mutex)); }

  /// For threads outside the run time, and those of the blocking pool.
  std::optional<T> blocking_recv() const {
    Condvar::Lock lock(state_->mutex);
    if (!state_->can_pop()) {
      state_->take_waiting(lock);
      while (!state_->can_pop()) state_->readable.wait_blocking(lock);
      state_->take_done();
    }
    return state_->pop(std::move(lock));
  }

  /// Discards what is queued, fails all sends and ends all receives. Any thread may call this at any time.
  void close() const {
    if (!state_) return;
    Condvar::Lock lock(state_->mutex);
    if (state_->closed && state_->items.empty()) return;
    // Items may hold senders of their own, so they are destroyed outside the lock.
    const std::deque<T> discarded = std::exchange(state_->items, {});
    state_->close(std::move(lock));
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
struct Channel {
  Sender<T> sender;
  Receiver<T> receiver;
};

template <class T>
Channel<T> make_channel(size_t capacity) {
  check(capacity > 0, "mpsc bounded channel requires buffer > 0");
  const auto state = std::make_shared<detail::ChannelState<T>>(capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace velmora
