// Child processes and scratch directories for tests and benchmarks that drive real servers.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velmora::test {

/// A new, empty directory that is removed with this object.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// A running program whose output is kept. It is killed with this object, and with the thread that started it.
class Process {
 public:
  /// `environment` holds NAME=VALUE entries to add.
  explicit Process(std::vector<std::string> command, std::vector<std::string> environment = {});
  Process(const Process&) = delete;
  ~Process() { signal_and_wait(SIGKILL); }

  pid_t pid() const { return pid_; }
  bool is_running();
  /// The exit status, or 128 plus the number of the signal that ended it.
  int wait();
  int signal_and_wait(int signal);

  /// Standard output and standard error so far.
  std::string output() const;

 private:
  void reap(int options);

  TempDir directory_;
  pid_t pid_ = 0;
  int status_ = -1;
};

size_t open_descriptors(pid_t pid);
/// A figure from /proc/<pid>/status, such as "Threads", or "VmRSS" and "VmHWM" in KiB.
size_t process_status(pid_t pid, const std::string& name);

/// A loopback port that no other process using this function is given while this one lives.
int free_port();

/// These give a socket, or -1.
int listen_on_loopback(int port);
int connect_to_loopback(int port);

bool accepts_connections(int port);

/// Polls until the condition holds. False if it did not within the limit.
bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(60));

}  // namespace velmora::test
