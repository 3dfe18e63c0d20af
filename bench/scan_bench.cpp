// Loading 6 million rows of 16 columns, scanning them into blocks, and looking rows up by primary key.
//
// The ratios to watch: scan/8 against scan/1 and against read_pages/8, which only touches the table's memory; and
// the rate of a nested loop's outer rows against that of the bare lookups.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <thread>

#include "runtime/spawn.h"
#include "support/index_scans.h"
#include "support/local_storage.h"
#include "support/nestloops.h"
#include "task/session.h"

namespace velmora::test {
namespace {

using enum ColumnType;

constexpr int kOrders = 1'500'000;
constexpr int kLinesPerOrder = 4;
// Widened before the multiplication, which gives 6,000,000 rows.
constexpr int64_t kRows = int64_t{kOrders} * kLinesPerOrder;

// The order of the columns must match the order in which line_items() writes its fields.
constexpr const char* kColumns =
    "orderkey int, partkey int not null, suppkey int not null, linenumber int, quantity decimal(15,2) not null,"
    "price decimal(15,2) not null, discount decimal(15,2) not null, tax decimal(15,2) not null,"
    "returnflag char(1) not null, status char(1) not null, shipdate date not null, commitdate date not null,"
    "receiptdate date not null, instruction char(25) not null, mode char(10) not null, comment varchar(44) not null,"
    "primary key (orderkey, linenumber)";

// Makes the table's rows as tab-separated text. The seed is a constant, so repeated runs of the
// same build load the same data.
std::string line_items() {
  std::minstd_rand random(1);
  const auto date = [&] {
    // Days stop at 28, so that each is valid in every month; years run from 1992 to 1998.
    return fmt::format("{}-{:02}-{:02}", 1992 + random() % 7, 1 + random() % 12, 1 + random() % 28);
  };
  constexpr std::string_view kWords = "carefully final deposits detect slyly again";
  std::string text;
  for (int64_t row = 0; row < kRows; ++row) {
    fmt::format_to(std::back_inserter(text), "{}\t{}\t{}\t{}\t{}.00\t{}.{:02}\t0.{:02}\t0.0{}\t{}\t{}\t",
                   row / kLinesPerOrder, random() % 200'000, random() % 10'000, row % kLinesPerOrder, 1 + random() % 50,
                   random() % 100'000, random() % 100, random() % 11, random() % 9, "ANR"[random() % 3],
                   "FO"[random() % 2]);
    // The lengths stay within the declared widths: 4 to 19 characters for char(25), 3 to 6 for
    // char(10), and 10 to 42 for varchar(44). The longest also fits in the 43 characters of
    // kWords.
    fmt::format_to(std::back_inserter(text), "{}\t{}\t{}\t{}\t{}\t{}\n", date(), date(), date(),
                   kWords.substr(0, 4 + random() % 16), kWords.substr(0, 3 + random() % 4),
                   kWords.substr(0, 10 + random() % 33));
  }
  return text;
}

// The second field of statm is the resident size in pages; the first is read only to get past it.
double resident_bytes() {
  size_t total = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> total >> resident;
  return static_cast<double>(resident) * getpagesize();
}

// The loaded table with what loading it cost. The text is complete before the clock and the memory
// reading start, so neither counts its making. The storage is a member, so it is constructed
// before the body adds the table to the host.
struct Loaded {
  Loaded() {
    const std::string text = line_items();
    const double resident_before = resident_bytes();
    const auto start = std::chrono::steady_clock::now();
    table = &LocalHost::add("line", kColumns, text);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The growth of the process for each byte of input text.
    memory_per_text = (resident_bytes() - resident_before) / static_cast<double>(text.size());
  }

  LocalStorage storage;
  std::shared_ptr<Session> session = Session::new_with_uuid("bench");
  const host::dict_table_t* table;
  double seconds;
  double memory_per_text;
};

const Loaded& loaded() {
  // The first caller loads the table and the other benchmarks share it. It is never deleted, so no
  // destructor runs for it when the process exits.
  static const auto& instance = *new Loaded;
  return instance;
}

void load(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(loaded().seconds);
  state.counters["memory/text"] = loaded().memory_per_text;
}
// The table is loaded once per process, so there is a single iteration, and it reports the time
// that Loaded measured, even if another benchmark triggered the load.
BENCHMARK(load)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void read_pages(benchmark::State& state) {
  const host::PageStore& pages = loaded().table->clustered_index().pages;
  // Shares meet without gap or overlap, since each ends where the next begins. Of 10 pages in 8
  // shares, share 2 reads page 2 only, while share 3 reads pages 3 and 4.
  const auto read_share = [&pages, shares = state.range(0)](int64_t share) {
    char sum = 0;
    for (auto number = pages.size() * share / shares; number < pages.size() * (share + 1) / shares; ++number) {
      // One byte in every 64 is enough to pull in whole cache lines of that size.
      for (size_t byte = 0; byte < host::Page::kCapacity; byte += 64) sum ^= pages[number].body[byte];
    }
    // Without a use of the sum, the compiler could drop the reads.
    benchmark::DoNotOptimize(sum);
  };
  for (auto _ : state) {
    // Leaving the loop's body joins the threads, so each iteration lasts until the last share is
    // read.
    std::vector<std::jthread> threads;
    for (int64_t share = 0; share < state.range(0); ++share) threads.emplace_back(read_share, share);
  }
}
// The reading is done on other threads, so the benchmark goes by real time, not the main thread's
// CPU time.
BENCHMARK(read_pages)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

/// Counts the blocks' rows on the reader threads, where a scan's filter would take them.
void scan(benchmark::State& state, const ReadFields& fields) {
  const auto cursor = unwrap(spawn_and_wait(open_innodb_seqscan_cursor(loaded().session, "db", "line", 0)));
  unwrap(cursor->set_output_cols(fields));
  // Atomic because several reader threads may count at once. The count runs on across iterations,
  // which is why the check below multiplies by their number.
  std::atomic<int64_t> rows = 0;
  const auto count = [&](const DataBlock& block) {
    rows += static_cast<int64_t>(block.num_rows());
    // An empty block takes the place of the rows, so the measurement leaves out the cost of
    // handing them on.
    return DataBlock();
  };
  for (auto _ : state) {
    auto [sender, receiver] = make_channel<TaskOutput>(1);
    spawn_and_wait(cursor->read_stream(state.range(0), {std::move(sender), count}));
  }
  check(rows == kRows * state.iterations(), "the scan lost rows");
  state.SetItemsProcessed(rows);
}

const ReadFields kFourColumns{{"shipdate", DATE}, {"discount", DECIMAL}, {"quantity", DECIMAL}, {"price", DECIMAL}};
// The four columns above and three more, so the gap between the two scans is the price of the
// extra columns.
const ReadFields kWithFlags{{"shipdate", DATE}, {"discount", DECIMAL}, {"quantity", DECIMAL}, {"price", DECIMAL},
                            {"tax", DECIMAL},   {"status", BINARY},    {"returnflag", BINARY}};
const ReadFields kWithComment{{"orderkey", INT4}, {"comment", BINARY}};
BENCHMARK_CAPTURE(scan, four_columns, kFourColumns)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan, seven_columns, kWithFlags)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan, comment, kWithComment)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

/// Reads the lines of one order after another, `stride` orders apart, as a nested loop does.
void lookup(benchmark::State& state, int64_t stride) {
  const auto cursor =
      unwrap(spawn_and_wait(open_innodb_index_cursor(loaded().session, "db", "line", "PRIMARY", false, 0)));
  unwrap(cursor->set_output_cols({{"commitdate", DATE}, {"receiptdate", DATE}}));
  std::vector<MutableColumn> builders;
  while (builders.size() < 2) builders.emplace_back(DATE);
  for (int64_t order = 0; auto _ : state) {
    order = (order + stride) % kOrders;
    // The key gives only the first of the primary key's two columns, so it matches all four lines
    // of an order.
    const std::optional<Value> key[] = {Value::of<INT4>(static_cast<int32_t>(order))};
    cursor->reset_position();
    cursor->move_to(key, true);
    // The same key marks the start and the end of the range, which keeps the read from running
    // into the next order.
    cursor->set_end_quals(key, true);
    check(unwrap(cursor->read_block(builders, kMaxScanBlockRows)) == kLinesPerOrder, "the lookup lost rows");
    // The builders gather the rows of many lookups and are turned into columns only once they hold
    // a full block, so that cost is spread over the lookups.
    if (builders[0].len() < kMaxScanBlockRows) continue;
    for (MutableColumn& builder : builders) builder.task_as_column();
  }
}
BENCHMARK_CAPTURE(lookup, ascending, 1);
// This stride shares no factor with 1,500,000, so every order is visited once before any repeats.
// The first are 618,031, then 1,236,062, then 354,093 after wrapping round.
BENCHMARK_CAPTURE(lookup, scattered, 618'031);

/// The orders that have a late line, by a semi join through the primary key.
void late_orders(benchmark::State& state, int orders, NestloopOptions join) {
  // The plan finds the table by name, so it has to be loaded first; doing it here also keeps the
  // load out of the timing.
  loaded();
  // The inner side looks up one order by parameter 0 and keeps the lines whose commit date is
  // before their receipt date.
  const std::string lines =
      index_scan({"db", "line", "PRIMARY", {"orderkey", "linenumber"}}, {{"commitdate", DATE}, {"receiptdate", DATE}},
                 {.scankeys = scan_keys({scan_key(1, INT4, BTStrategy::BTEqual, {param(0)})}, {}),
                  .quals = op("DateLT", {col(1, DATE), col(2, DATE)})});
  // A semi join returns an order at most once, however many of its lines are late.
  join.type = SEMI_JOIN;
  // Fills parameter 0, which the inner scan's key uses, from the first column of the outer row.
  join.nest_params = {{0, outer_col(1)}};
  join.parallelism = state.range(0);
  const PreparedTask prepared(nestloop(series(0, orders), lines, join));
  for (auto _ : state) benchmark::DoNotOptimize(unwrap(prepared.execute()));
  // Items are outer rows, so the rate can be set beside that of the bare lookups, and stays
  // comparable between runs with different numbers of orders.
  state.SetItemsProcessed(state.iterations() * orders);
}
BENCHMARK_CAPTURE(late_orders, batches, kOrders, {.batch_mode = true})->Arg(1)->Arg(8)->UseRealTime();
// 30,000 orders in place of all 1,500,000.
BENCHMARK_CAPTURE(late_orders, normal, kOrders / 50, {})->Arg(1)->UseRealTime();

}  // namespace
}  // namespace velmora::test
