// A real MariaDB server of a test's own, on a temporary directory. It takes about two seconds to start.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"

namespace velmora::test {

/// Listens on the loopback interface, where the user root needs no password. Every failure is a panic.
class MariaDb {
 public:
  /// Returns once the server takes statements. `options` are added to its command line.
  explicit MariaDb(const std::vector<std::string>& options = {});

  int port() const { return port_; }
  Process& process() { return *server_; }

  /// Runs statements as root, in UTF-8, and gives their result rows as lines of tab-separated values.
  std::string sql(const std::string& statements) const;
  /// Dumps a schema into `tables`/`schema`, as the host loads it.
  void dump(const std::string& schema, const std::filesystem::path& tables) const;

 private:
  std::vector<std::string> client_command(const std::string& program, std::vector<std::string> arguments) const;

  TempDir directory_;
  int port_ = free_port();
  std::optional<Process> server_;
};

}  // namespace velmora::test
