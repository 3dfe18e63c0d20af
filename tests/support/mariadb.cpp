/*
 * Installs a fresh database into a temporary directory, starts a server on it and runs the stock
 * MariaDB client programs against it. The installation has to end before the server starts, since
 * both work on the same data directory. Later calls build a client command line for the socket in
 * that directory, run it as a child process to its end and panic on a nonzero exit status.
 */
#include "support/mariadb.h"

#include <unistd.h>

#include <fstream>

#include "base/panic.h"

namespace velmora::test {
namespace {

// The result holds standard error as well as standard output, so a warning from a program that
// exits with 0 becomes part of the text.
std::string run_to_end(const std::vector<std::string>& command) {
  Process process(command);
  const int status = process.wait();
  check(status == 0, "{} ended with {}: {}", command.front(), status, process.output());
  return process.output();
}

}  // namespace

MariaDb::MariaDb(const std::vector<std::string>& options) {
  const std::string home = directory_.path();
  const auto server_command = [&](const std::string& program, const std::vector<std::string>& more) {
    std::vector<std::string> command{program,
                                     "--no-defaults",
                                     "--datadir=" + home + "/data",
                                     "--tmpdir=" + home,
                                     "--innodb-log-file-size=8M",
                                     "--innodb-flush-method=nosync"};
    // mariadbd refuses to run as root unless that user is named explicitly.
    if (geteuid() == 0) command.emplace_back("--user=root");
    command.insert(command.end(), more.begin(), more.end());
    return command;
  };
  run_to_end(server_command("/usr/bin/mariadb-install-db",
                            {"--auth-root-authentication-method=normal", "--skip-test-db", "--skip-name-resolve"}));

  std::vector<std::string> settings{"--socket=" + home + "/socket", "--bind-address=127.0.0.1",
                                    "--port=" + std::to_string(port_), "--character-set-server=utf8mb4",
                                    "--default-time-zone=+00:00"};
  // The caller's options come last because the last setting of a variable wins.
  settings.insert(settings.end(), options.begin(), options.end());
  server_.emplace(server_command("/usr/sbin/mariadbd", settings));
  // A server that dies ends the wait at once, and the check below then reports its output.
  eventually([&] { return !server_->is_running() || server_->output().contains("ready for connections"); });
  check(accepts_connections(port_), "MariaDB did not start: {}", server_->output());
}

std::vector<std::string> MariaDb::client_command(const std::string& program, std::vector<std::string> arguments) const {
  arguments.insert(arguments.begin(),
                   {program, "--no-defaults", "--user=root", "--socket=" + (directory_.path() / "socket").string()});
  return arguments;
}

std::string MariaDb::sql(const std::string& statements) const {
  // A file, because an argument may not be longer than 128 KiB; on standard input, so that an error ends the client.
  const TempDir scratch;
  const std::string script = scratch.path() / "script.sql";
  std::ofstream(script) << statements;
  std::vector<std::string> command =
      client_command("/usr/bin/mariadb", {"--batch", "--skip-column-names", "--default-character-set=utf8mb4"});
  // The shell sees the script's path as $0 and the client command as $@. Through exec the client
  // replaces the shell, so the exit status is the client's own.
  command.insert(command.begin(), {"/bin/sh", "-c", R"(exec "$@" < "$0")", script});
  return run_to_end(command);
}

void MariaDb::dump(const std::string& schema, const std::filesystem::path& tables) const {
  std::filesystem::create_directories(tables / schema);
  // With --tab the server itself writes the data files, so the directory must exist beforehand and
  // be writable for the server's user.
  run_to_end(client_command("/usr/bin/mariadb-dump", {"--tab=" + (tables / schema).string(), schema}));
}

}  // namespace velmora::test
