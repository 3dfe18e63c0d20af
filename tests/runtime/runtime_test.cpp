/*
 * Exercises the coroutine runtime and its building blocks: channels, joins and panics, timers,
 * shutdown, the barrier and the idle stack. Coroutines run through spawn and plain functions
 * through spawn_blocking, and the test thread waits with the blocking calls. Many checks hold for
 * either order of a race, so they need no sleeps to line tasks up.
 */
#include <latch>
#include <numeric>

#include "runtime/barrier.h"
#include "runtime/idle_stack.h"
#include "runtime/spawn.h"
#include "runtime/thread_hooks.h"
#include "support/matchers.h"

namespace velmora::test {
namespace {

using namespace std::chrono_literals;

// Owns its sender, so the channel loses one sender when the coroutine ends.
Async<> send_range(Sender<int> sender, int count) {
  for (int value = 1; value <= count; ++value) EXPECT_TRUE(co_await sender.send(value));
}

// The time limit is short enough for timers and notifications to race all the time.
Async<int64_t> sum_all(const Receiver<int>& receiver) {
  for (int64_t sum = 0;;) {
    const auto [item, timed_out] = co_await receiver.recv_for(20us);
    // No item and no timeout means that the channel is closed and empty. After a timeout the loop
    // goes on with its sum.
    if (!item && !timed_out) co_return sum;
    sum += item.value_or(0);
  }
}

TEST(Channel, DeliversEveryItemOnceAmongCoroutinesAndThreads) {
  constexpr int kCount = 2000;
  auto [sender, receiver] = make_channel<int>(2);
  const auto first = spawn(sum_all(receiver));
  const auto second = spawn(sum_all(receiver));
  for (int pair = 0; pair < 4; ++pair) {
    spawn(send_range(sender, kCount));
    spawn_blocking([copy = sender] {
      for (int value = 1; value <= kCount; ++value) EXPECT_TRUE(copy.blocking_send(value));
    });
  }
  // The test's own sender would keep the channel open, and the two receivers would never finish.
  sender.reset();
  // Four coroutines and four threads each send 1 to 2000, which is 2,001,000, so the total is
  // 16,008,000. A lost or doubled item changes it.
  EXPECT_EQ(first.blocking_join() + second.blocking_join(), 8 * int64_t{kCount} * (kCount + 1) / 2);
}

TEST(Channel, DroppingTheReceiverFailsWaitingSendsAndDestroysQueuedItems) {
  auto inner = make_channel<int>(SIZE_MAX);
  auto outer = make_channel<Sender<int>>(1);
  ASSERT_EQ(outer.sender.try_send(inner.sender), SendResult::Sent);

  Sender<int> spare;
  EXPECT_EQ(spawn_and_wait(outer.sender.send_for(spare, 1ms)), SendResult::Full);
  const auto waiting = spawn(outer.sender.send({}));
  outer.receiver = {};
  EXPECT_FALSE(waiting.blocking_join());
  // The queued item was the last sender of the inner channel. This returns only because dropping
  // the outer receiver destroyed it.
  EXPECT_EQ(inner.receiver.blocking_recv(), std::nullopt);
}

TEST(Channel, NothingIsQueuedBehindTheLastItem) {
  auto [sender, receiver] = make_channel<int>(1);
  ASSERT_TRUE(sender.blocking_send(1));
  // The queue is full, so 2 has to wait. send_last puts 3 in regardless and closes the channel,
  // and 2 fails whether it was already waiting or comes later.
  const auto overtaken = spawn(sender.send(2));
  ASSERT_TRUE(sender.send_last(3));
  EXPECT_FALSE(overtaken.blocking_join());
  EXPECT_EQ(receiver.blocking_recv(), 1);
  EXPECT_EQ(receiver.blocking_recv(), 3);
  EXPECT_EQ(receiver.blocking_recv(), std::nullopt);
}

Async<int> panic_after_suspending() {
  // Suspends first, so the panic is raised after a timer has resumed the coroutine and not during
  // its start.
  co_await sleep_for(1ms);
  panic("boom");
}

TEST(Runtime, PanicsReachWhoeverJoins) {
  EXPECT_THAT([] { spawn_and_wait(panic_after_suspending()); }, PanicsWith("boom"));
  EXPECT_THAT([] { spawn_blocking([] { panic("bang"); }).blocking_join(); }, PanicsWith("bang"));
}

Async<> spin_until(const std::atomic<bool>& done) {
  while (!done) co_await YieldIfBusy{};
}

TEST(Runtime, BusyLoopsOnAllWorkersDoNotStarveTimers) {
  std::atomic<bool> done = false;
  std::vector<JoinHandle<void>> loops;
  for (int i = 0; i < 100; ++i) loops.push_back(spawn(spin_until(done)));
  // Returns only if a timer can fire while the 100 loops keep running, as they end only once done
  // is set.
  spawn_and_wait(sleep_for(5ms));
  done = true;
  for (const auto& loop : loops) loop.blocking_join();
}

[[noreturn]] void count_hook_calls_and_exit() {
  static std::atomic<int> started, stopped;
  thread_init = [] { ++started; };
  thread_deinit = [] { ++stopped; };
  // No function returns before all three run, which forces three separate threads. They are the 3
  // in the expected count.
  std::latch all_running(3);
  for (int i = 0; i < 3; ++i) spawn_blocking([&] { all_running.arrive_and_wait(); });
  // Still asleep at shutdown, which must not wait the hour.
  spawn(sleep_for(1h));
  Runtime::instance().shutdown();
  std::exit(started == 64 + 1 + 3 && stopped == started ? 0 : 1);
}

TEST(RuntimeDeathTest, ShutdownJoinsEveryThreadThatRegisteredWithTheHost) {
  // Runs the test in a fresh process, where no runtime thread has started before the hooks are
  // set.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(count_hook_calls_and_exit(), testing::ExitedWithCode(0), "");
}

Async<Status> take_part(Barrier::Guard guard, std::atomic<int>& arrived, int expected) {
  ++arrived;
  // Returns early with the error if the barrier is poisoned, so the count is checked only after a
  // proper release.
  CO_TRY(co_await guard.detach_and_wait());
  EXPECT_EQ(arrived, expected);
  co_return {};
}

TEST(Barrier, ReleasesAllOnceAllHaveLeftAndStaysPoisonedAfterADrop) {
  Barrier barrier;
  for (const bool drop_one : {false, true}) {
    std::atomic<int> arrived = 0;
    // Attached before the others and held until they are all spawned, so the barrier can't release
    // the first ones early. In the second round it is dropped without a wait, and the other seven
    // must get an error.
    std::optional<Barrier::Guard> last = unwrap(barrier.attach());
    std::vector<JoinHandle<Status>> participants;
    for (int i = 0; i < 7; ++i) participants.push_back(spawn(take_part(unwrap(barrier.attach()), arrived, 8)));
    if (!drop_one) participants.push_back(spawn(take_part(*std::move(last), arrived, 8)));
    last.reset();
    for (const auto& participant : participants) EXPECT_EQ(participant.blocking_join().has_value(), !drop_one);
  }
  EXPECT_THAT(barrier.attach(), FailsWith("Barrier was poisoned"));
}

TEST(IdleStack, GivesTheLatestFirstAndTakesOutThoseIdleTooLong) {
  const Clock::time_point start = Clock::now();
  IdleStack<std::unique_ptr<int>> idle;
  for (int minute = 0; minute < 4; ++minute) idle.put(std::make_unique<int>(minute), start + minute * 1min);
  EXPECT_EQ(*idle.take().value(), 3);

  // The limit itself doesn't count as too long: of the entries 0, 1 and 2 only 0 was put before
  // minute 1. Likewise entry 4 survives the call for minute 9 below, which takes 1 and 2.
  const std::vector<std::unique_ptr<int>> stale = idle.take_idle_since(start + 1min);
  ASSERT_EQ(stale.size(), 1);
  EXPECT_EQ(*stale[0], 0);
  EXPECT_TRUE(idle.take_idle_since(start).empty());
  idle.put(std::make_unique<int>(4), start + 9min);
  EXPECT_EQ(idle.take_idle_since(start + 9min).size(), 2);
  EXPECT_EQ(*idle.take().value(), 4);
  EXPECT_FALSE(idle.take());
}

}  // namespace
}  // namespace velmora::test
