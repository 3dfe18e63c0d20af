#include "corpus.h"

#include <fmt/core.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace velmora::fuzz {
namespace {

constexpr std::string_view kCorpusOption = "--corpus=";

void write_seeds(const std::filesystem::path& directory, std::span<const std::string> seeds) {
  std::filesystem::create_directories(directory);
  for (size_t i = 0; i < seeds.size(); ++i) std::ofstream(directory / fmt::format("seed-{}", i)) << seeds[i];
}

}  // namespace

void prepare_arguments(int& argc, char**& argv, std::span<const std::string> seeds) {
  // Of two equal flags libFuzzer takes the later one. Leaks are looked for at the exit only, since after a single input
  // other threads are still freeing.
  static std::vector<std::string> arguments = {
      argv[0],          "-timeout=30",     "-malloc_limit_mb=512",        "-rss_limit_mb=3072",
      "-max_len=32768", "-detect_leaks=0", "-purge_allocator_interval=-1"};
  for (const std::string_view argument : std::span(argv + 1, argv + argc)) {
    if (argument.starts_with(kCorpusOption)) {
      write_seeds(arguments.emplace_back(argument.substr(kCorpusOption.size())), seeds);
      arguments.emplace_back("-close_fd_mask=3");
    } else {
      arguments.emplace_back(argument);
    }
  }

  static std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  argc = static_cast<int>(pointers.size());
  argv = pointers.data();
}

/// Memory that is soon reused and never given back spares most of a run's page faults.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer chose this name
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=32:allocator_release_to_os_interval_ms=-1:malloc_context_size=10";
}

}  // namespace velmora::fuzz
