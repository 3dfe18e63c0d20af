// Runs the benchmark's fragments on a real node, each from Prepare to Stop, and prints what they took.

#include <fmt/core.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "base/panic_location.h"
#include "reference.h"
#include "support/node.h"

namespace velmora::bench {
namespace {

// The reference to MariaDB holds only where VELMORA_SQL_TWINS has a query file of the fragment's
// name, since that file is what a result is compared with.
constexpr std::string_view kUsage = R"(Usage: scripts/bench [OPTION]...
  --scale=X     size of the data set; 1 is 6 million line items (default: 1)
  --runs=N      timed runs of each fragment, after one to warm up (default: 7)
  --threads=N   parallelism that the plans ask for (default: the number of cores)
  --clients=N   also run N clients at once, and compare their throughput with that of one
  --only=TEXT   only the fragments whose name holds this text
  --check       compare each result with MariaDB's answer to the SQL twin
)";

// The settings of one run. An argument that parse does not know makes it return nullopt, and main
// then prints the usage text; a value that is not a number makes std::stod or its kin throw, which
// main catches instead.
struct Options {
  static std::optional<Options> parse(std::span<char* const> arguments) {
    Options options;
    for (const std::string argument : arguments) {
      const std::string name = argument.substr(0, argument.find('='));
      // The minimum keeps substr in range for an argument without "=". "--runs=5" has a name of 6
      // characters, so the value starts at 7; "--check" is all name, so the start is cut from 8 to
      // 7 and the value is empty.
      const std::string value = argument.substr(std::min(name.size() + 1, argument.size()));
      if (name == "--scale") {
        options.scale = std::stod(value);
      } else if (name == "--runs") {
        // At least one run, because the median is read from the list of times, which must not be
        // empty.
        options.runs = std::max(1, std::stoi(value));
      } else if (name == "--threads") {
        options.threads = std::stoul(value);
      } else if (name == "--clients") {
        options.clients = std::stoi(value);
      } else if (name == "--only") {
        options.only = value;
      } else if (name == "--check") {
        options.check = true;
      } else {
        return std::nullopt;
      }
    }
    return options;
  }

  double scale = 1;
  int runs = 7;
  uint64_t threads = std::thread::hardware_concurrency();
  int clients = 0;
  std::string only;
  bool check = false;
};

template <class Work>
double seconds_of(Work work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Owns the node under test and one client of it. For each fragment the caller settles the node,
// runs the fragment once to warm up, and then asks for the report.
class Bench {
 public:
  Bench(const Options& options, const std::filesystem::path& tables)
      : options_(options), settings_(test::config(options.threads)), node_({.tables = tables, .log_level = "error"}) {
    settings_.channel_size = 10;
  }

  std::vector<DataBlock> run(const Fragment& fragment) { return unwrap(client_.run(fragment.plan, settings_)); }

  /// Lets the node give back what earlier fragments took, so that it is not counted as the next one's.
  void settle() {
    // Sizes in /proc are in KiB, so the node counts as settled once it is less than 16 MiB above
    // its idle size.
    test::eventually([&] { return static_cast<double>(test::process_status(pid(), "VmRSS")) < idle_kib_ + 16 * 1024; },
                     std::chrono::seconds(3));
  }

  void report(const Fragment& fragment) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the first timed run.
    std::ofstream(fmt::format("/proc/{}/clear_refs", pid())) << 5;  // the peak starts over from what is resident now
    std::vector<double> times(options_.runs);
    for (double& time : times) time = seconds_of([&] { run(fragment); });
    std::ranges::sort(times);
    // With 7 runs this is the fourth fastest; with an even number, say 4, it is the slower of the
    // middle two.
    const double median = times[times.size() / 2];
    // Read before the crowd runs, so the figure is that of one client's runs, less what the node
    // held when idle.
    const double peak_mib = (static_cast<double>(test::process_status(pid(), "VmHWM")) - idle_kib_) / 1024;
    fmt::print("{:<16}{:>11.1f}{:>11.0f}{:>10.0f}", fragment.name, median * 1e3, fragment.input_rows / median / 1e6,
               peak_mib);
    // With a median of 2 s, and 4 clients that finish 7 runs each in 28 s, a run in the crowd
    // costs 28 / 4 / 7 = 1 s, which prints as 200%: twice the throughput of one client.
    if (options_.clients > 0) fmt::print("{:>13.0f}%", 100 * median / seconds_per_run_in_a_crowd(fragment));
    fmt::print("\n");
    std::fflush(stdout);
  }

 private:
  pid_t pid() { return node_.process().pid(); }

  double seconds_per_run_in_a_crowd(const Fragment& fragment) {
    const auto keep_running = [&](test::NodeClient client) {
      for (int i = 0; i < options_.runs; ++i) unwrap(client.run(fragment.plan, settings_));
    };
    // The threads are joined when the crowd goes out of scope, still inside the timed work, so the
    // clock stops after the slowest client. Making the clients is timed too.
    const double seconds = seconds_of([&] {
      std::vector<std::jthread> crowd;
      for (int i = 0; i < options_.clients; ++i) crowd.emplace_back(keep_running, node_.client());
    });
    return seconds / options_.clients / options_.runs;
  }

  Options options_;
  PlanConfig settings_;
  test::Node node_;
  test::NodeClient client_ = node_.client();
  // Members are initialized in the order of declaration: the client and this figure both need
  // node_ to be up, so they must stay below it. It is taken before any fragment has run.
  double idle_kib_ = static_cast<double>(test::process_status(pid(), "VmRSS"));
};

int run_benchmark(const Options& options) {
  const auto tables = std::filesystem::path(VELMORA_BENCH_DATA) / fmt::format("scale-{}", options.scale);
  const Dataset data = Dataset::generate(options.scale, tables);
  fmt::print("{} line items, {} orders and {} customers in {}\n", data.lineitems, data.orders, data.customers,
             tables.string());
  // The reference loads its tables before the node starts, so that work does not overlap with any
  // measurement.
  std::optional<Reference> reference;
  if (options.check) reference.emplace(tables, data);
  Bench bench(options, tables);

  fmt::print("{:<16}{:>11}{:>11}{:>10}{:>14}\n", "fragment", "median ms", "M rows/s", "peak MiB",
             options.clients > 0 ? fmt::format("{} clients", options.clients) : "");
  int wrong = 0;
  for (const Fragment& fragment : fragments(data, options.threads)) {
    // Every string contains the empty one, so without --only nothing is skipped.
    if (!fragment.name.contains(options.only)) continue;
    bench.settle();
    // This run is the warm-up and also supplies the rows to check. The check waits until after the
    // report, which keeps the server's query out of the timed runs.
    const std::vector<DataBlock> result = bench.run(fragment);
    bench.report(fragment);
    // Without --check there is no reference, and a default Status counts as success.
    if (const Status checked = reference ? reference->check(fragment, result) : Status{}; !checked) {
      fmt::print("{} is WRONG: {}\n", fragment.name, checked.error().text());
      ++wrong;
    }
  }
  if (reference && wrong == 0) fmt::print("All answers are MariaDB's.\n");
  return wrong == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
  using namespace velmora;
  try {
    // The two pointers become a span that leaves out the program's name. Failed parsing and
    // exceptions both fall through to the failing exit code below.
    if (const auto options = bench::Options::parse({argv + 1, argv + argc})) return bench::run_benchmark(*options);
    fmt::print(stderr, "{}", bench::kUsage);
  } catch (...) {
    fmt::print(stderr, "bench: {}\n", downcast_err(std::current_exception()));
  }
  return EXIT_FAILURE;
}
