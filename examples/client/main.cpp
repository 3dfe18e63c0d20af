// velmora_client: runs a plan fragment on a storage node and prints the result.
//
// To write a client of your own, read remote_task.cpp for the calls, frame.cpp for the frames, and value_text.h for
// what the values mean.

#include <fmt/core.h>

#include <fstream>
#include <sstream>

#include "json.h"
#include "remote_task.h"
#include "table.h"

namespace example {
namespace {

constexpr std::string_view kUsage = R"(Usage: velmora_client HOST:PORT FRAGMENT.json [PARAMETERS.json]

Runs a plan fragment on a storage node and prints its result. A node ignores keys that it does not know, so a fragment
may carry a title under "sql" and a list of headings under "columns".
)";

// Handed to the node as it stands when the task is prepared; nothing on this side reads it.
constexpr const char* kConfig = R"({"instrument": false, "batch_size": 4096, "channel_size": 4,
  "hashjoin_concurrency": 4, "nestloop_concurrency": 4, "aggregation_concurrency": 4, "sort_concurrency": 4})";
constexpr const char* kNoParameters = R"({"exec_params": [], "extern_params": []})";

// A file that cannot be opened throws, which main turns into exit code 1. An empty file gives an
// empty string.
std::string read_file(const std::string& path) {
  const std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void run(const std::string& address, const std::string& fragment, const std::string& parameters) {
  // The parsed copy serves only for the title and the headings, while the node gets the text of
  // the file unchanged. Text that is not JSON merely goes without both here.
  const Json document = parse_json(fragment);
  if (const Json title = member(document, "sql"); title.has_string_value()) fmt::print("{}\n\n", title.string_value());
  const Json columns = member(document, "columns");
  std::vector<std::string> headings;
  // A heading that is not a string becomes an empty one instead of being skipped, so that later
  // headings stay above their own columns.
  for (const Json& name : columns.list_value().values()) headings.push_back(name.string_value());

  Table table;
  RemoteTask task(address, fragment, kConfig);
  task.execute(parameters, [&](std::string_view frame) { table.append(decode_block(frame)); });
  // Reached only once execute has returned, so a run that fails halfway prints no partial table.
  table.print(headings);
}

}  // namespace
}  // namespace example

int main(int argc, char** argv) {
  using namespace example;
  if (argc != 3 && argc != 4) {
    fmt::print(stderr, "{}", kUsage);
    return 2;
  }
  try {
    run(argv[1], read_file(argv[2]), argc == 4 ? read_file(argv[3]) : kNoParameters);
    return 0;
  } catch (const std::exception& error) {
    // The title may still be in the buffer of stdout. Flushing it first keeps it ahead of the
    // error when both streams go to the same place.
    std::fflush(stdout);
    fmt::print(stderr, "error: {}\n", error.what());
    return 1;
  }
}
