// A node under many clients at once, a good part of which misbehave.

#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "base/panic_location.h"
#include "support/aggregations.h"
#include "support/hash_joins.h"
#include "support/index_scans.h"
#include "support/matchers.h"
#include "support/nestloops.h"
#include "support/node.h"
#include "support/sorts.h"
#include "support/tables.h"

namespace velmora::test {
namespace {

using namespace std::chrono_literals;
using enum ColumnType;

constexpr size_t kClients = 32;
// All clients together make at most 32 * 40 = 1280 rounds, out of which a test needs up to 300
// answers. With a much lower limit the clients could finish before await_answers has seen enough.
constexpr size_t kMaxRounds = 40;  // of one client
// The sum of the ids is computed in int: 20,000 * 19,999 is 399,980,000, which fits. Above 46,341
// rows the product would overflow.
constexpr int kRows = 20'000;

struct Fragment {
  std::string plan;
  Rows answer;  // in ascending order
  bool needs_victim = false;
};

// The order is that of strings, so 10 comes before 2. Results are sorted as strings as well before
// they are compared with it.
Rows numbers_below(int limit) {
  Rows rows;
  for (int i = 0; i < limit; ++i) rows.push_back(std::to_string(i));
  std::ranges::sort(rows);
  return rows;
}

std::string scan() { return seqscan("db", "t", {{"id", INT4}}, {.resultattrs = {INT4}}); }

/// They use reader threads, spill files, workers and connections to peers.
std::vector<Fragment> mixed_fragments(const Node& peer, const Node& victim) {
  const Aggregation totals{.calls = {{"count"}, {"sum", col(1)}}};
  const Rows total = {fmt::format("{}|{}", kRows, kRows * (kRows - 1) / 2)};
  // The nestloop below fills in parameter 0 from the first column of its outer row.
  const std::string lookup = index_scan(
      {"db", "t", "PRIMARY", {"id"}}, {{"id", INT4}},
      {.scankeys = scan_keys({scan_key(1, INT4, BTStrategy::BTEqual, {param(0)})}, {comparator("Integer")})});
  // A series leaves out its end, so series(0, 99) and series(99, kRows) make up 0 to 19,999 with
  // no gap or overlap. The hash join meets each id just once among 0 to 39,999, which keeps the
  // total at 20000|199990000.
  return {
      {scan(), numbers_below(kRows)},
      {merge_sort(scan(), sort_by({descending(0, INT4)})), numbers_below(kRows)},
      {totals.two_stage(hash_join(scan(), series(0, 2 * kRows), {.result_types = {INT4, INT4}, .num_batches = 4})),
       total},
      {Aggregation{.groups = {col(1)}}.spilling(scan(), 2, 50'000), numbers_below(kRows)},
      {nestloop(series(0, 200), lookup, {.type = SEMI_JOIN, .nest_params = {{0, outer_col(1)}}}), numbers_below(200)},
      {totals.final(append({totals.partial(series(0, 99)), motion(peer.url(), totals.partial(series(99, kRows)))})),
       total},
      {append({series(0, 99), motion(victim.url(), series(99, kRows))}), numbers_below(kRows), true},
  };
}

class Load : public testing::Test {
 protected:
  // The threads use the other members, so they must be joined before those are destroyed, also
  // when an assertion has ended the test early.
  ~Load() noexcept override { stop_clients(); }

  void start_clients() {
    for (size_t seed = 1; seed <= kClients; ++seed) {
      clients_.emplace_back([this, seed](const std::stop_token& stop) { run_client(seed, stop); });
    }
  }

  void stop_clients() {
    // All are asked first, so that they wind down side by side while clear() joins them one after
    // another.
    for (std::jthread& client : clients_) client.request_stop();
    clients_.clear();
  }

  bool await_answers(size_t count) {
    // The target is fixed on entry, so a second call waits for that many further answers and not
    // for a total.
    return eventually([&, target = answers_ + count] { return answers_ >= target; });
  }

  static Node::Options with_table(const TablesDir& tables) {
    tables.add("db", "t", "id int primary key", fmt::format("{}\n", fmt::join(numbers_below(kRows), "\n")));
    return {.tables = tables.path(), .log_level = "error"};
  }

  // The order of these members matters: node is started on the tables, and the fragments carry the
  // URLs of peer and victim.
  const TablesDir tables;
  Node node{with_table(tables)};
  Node peer{{.log_level = "error"}};
  Node victim{{.log_level = "error"}};
  const std::vector<Fragment> fragments = mixed_fragments(peer, victim);

  std::atomic<bool> victim_killed = false;
  std::atomic<bool> node_stopping = false;
  std::mutex stalled_mutex;
  // Clients add to it under stalled_mutex. The tests use it without the lock, which they may do
  // only after stop_clients has joined the threads.
  std::vector<ResponseStream> stalled;  // endless results that nobody reads

 private:
  void run_client(size_t seed, const std::stop_token& stop) {
    std::minstd_rand random(seed);
    for (size_t round = 0; round < kMaxRounds && !stop.stop_requested(); ++round) {
      const Fragment& fragment = fragments[random() % fragments.size()];
      try {
        NodeClient client = node.client();
        switch (random() % 8) {
          case 0: stop_midway(client, fragment, 1ms * (random() % 20)); break;
          case 1: vanish(client, fragment); break;
          case 2: stall(client, fragment); break;
          default: expect_answer(client.run(fragment.plan), fragment);
        }
      } catch (const PanicException& failure) {
        EXPECT_TRUE(node_stopping) << failure.what();
        return;
      }
    }
  }

  // A result must be complete and right whatever happened around it. Only an error can be excused:
  // by a stop, by the shutdown of the node or by the death of the victim. Errors do not add to
  // answers_, so they bring await_answers no nearer.
  void expect_answer(const Result<std::vector<DataBlock>>& result, const Fragment& fragment, bool stopped = false) {
    if (result) {
      EXPECT_TRUE(sorted_rows_of(result) == fragment.answer) << fragment.plan;
      ++answers_;
    } else {
      EXPECT_TRUE(stopped || node_stopping || (fragment.needs_victim && victim_killed)) << result.error().to_string();
    }
  }

  void stop_midway(NodeClient& client, const Fragment& fragment, std::chrono::milliseconds delay) {
    const uint64_t id = unwrap(client.prepare(fragment.plan));
    ResponseStream stream = unwrap(client.start(id));
    std::this_thread::sleep_for(delay);
    // The outcome is ignored, as the fragment may have ended by itself during the delay of 0 to 19
    // ms. What counts is the stream, which must give the whole answer or an error, but not a
    // silent cut.
    std::ignore = client.stop(id);
    expect_answer(collect(stream), fragment, true);
  }

  /// Closes the connection in the middle of a result, and never sends Stop.
  static void vanish(NodeClient& client, const Fragment& fragment) {
    ResponseStream stream = unwrap(client.start(unwrap(client.prepare(fragment.plan))));
    std::ignore = next_response(stream);
  }

  void stall(NodeClient& client, const Fragment& fragment) {
    const std::string endless = append({fragment.plan, motion(peer.url(), series(0, INT32_MAX))});
    ResponseStream stream = unwrap(client.start(unwrap(client.prepare(endless))));
    const std::scoped_lock lock(stalled_mutex);
    // At most 8 streams are kept. Others are dropped on return, much as in vanish.
    if (stalled.size() < kClients / 4 && !node_stopping) stalled.push_back(std::move(stream));
  }

  std::atomic<size_t> answers_ = 0;
  std::vector<std::jthread> clients_;
};

/// Those of the host and the engine. gRPC's own pools grow to a size that depends on the processors, and stay there.
size_t own_threads(pid_t pid) {
  size_t count = 0;
  for (const auto& thread : std::filesystem::directory_iterator(fmt::format("/proc/{}/task", pid))) {
    std::string name;
    // A thread that ends during the walk leaves the name empty and is not counted.
    std::ifstream(thread.path() / "comm") >> name;
    count += name.starts_with("velmora") ? 1 : 0;
  }
  return count;
}

struct Resources {
  explicit Resources(pid_t pid)
      : descriptors(open_descriptors(pid)),
        threads(own_threads(pid)),
        resident_mib(process_status(pid, "VmRSS") / 1024) {}

  /// A sanitizer holds on to freed memory, and finds leaks at the exit instead.
  bool is_back_to(const Resources& start) const {
    const bool memory_is_back = __has_feature(address_sanitizer) || resident_mib <= start.resident_mib + 48;
    return descriptors <= start.descriptors && threads <= start.threads && memory_is_back;
  }

  std::string to_string() const {
    return fmt::format("{} descriptors, {} threads, {} MiB", descriptors, threads, resident_mib);
  }

  size_t descriptors;
  size_t threads;
  size_t resident_mib;
};

TEST_F(Load, EveryAnswerIsRightOrAnErrorAndEverythingIsGivenBack) {
  // Running each fragment once without load checks the expected answers, and lets whatever is set
  // up on first use be part of the starting figures.
  for (const Fragment& fragment : fragments)
    ASSERT_EQ(sorted_rows_of(node.client().run(fragment.plan)), fragment.answer);
  // The first error loads the debug information for backtraces, which then stays.
  ASSERT_FALSE(node.client().run("no plan"));
  const pid_t pid = node.process().pid();
  const Resources start(pid);

  start_clients();
  ASSERT_TRUE(await_answers(150));
  // Set before the kill, since a client could otherwise see the victim's error while the flag is
  // still false, and report a failure.
  victim_killed = true;
  victim.kill();
  ASSERT_TRUE(await_answers(150));
  const Resources peak(pid);
  stop_clients();

  // The tasks of clients that have stalled or vanished expire after a minute.
  std::this_thread::sleep_for(63s);
  // Reading on must end in an error, so that a result cut short does not pass for a complete one.
  for (ResponseStream& stream : stalled) EXPECT_FALSE(collect(stream));
  stalled.clear();
  // Idle connections to a peer are kept for as long as the peer lives.
  EXPECT_EQ(peer.process().signal_and_wait(SIGTERM), 0);

  EXPECT_TRUE(eventually([&] { return Resources(pid).is_back_to(start); }));
  fmt::print("start: {}\nloaded: {}\nend: {}\n", start.to_string(), peak.to_string(), Resources(pid).to_string());
  // This fragment scans the local table, so it works although both peers are gone by now.
  EXPECT_EQ(sorted_rows_of(node.client().run(fragments[0].plan)), fragments[0].answer);
}

TEST_F(Load, SigtermEndsTheNodeWithStatusZero) {
  start_clients();
  ASSERT_TRUE(await_answers(100));
  // As with the victim, the flag goes up before the signal, or a client could fail in between.
  node_stopping = true;
  ::kill(node.process().pid(), SIGTERM);
  stop_clients();
  stalled.clear();  // the node would wait a minute for them
  EXPECT_EQ(node.process().wait(), 0);
}

}  // namespace
}  // namespace velmora::test
