/*
 * Runs child programs with their output sent to a file in a scratch directory, and offers the
 * loopback sockets and polling that tests need to reach them. A child's status is -1 until waitpid
 * has collected it and is fixed from then on; every query and wait goes through that one step.
 * Output can be read at any time, even while the child runs.
 */
#include "support/process.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "base/panic.h"

namespace velmora::test {
namespace {

/// Opens a socket and calls bind or connect on it with the loopback address. -1 if that fails.
int loopback_socket(int type, int port, int (*call)(int, const sockaddr*, socklen_t)) {
  // SOCK_CLOEXEC keeps child programs from inheriting the socket and thereby holding the port. If
  // no socket can be made, the call below fails on -1, so a single check covers both cases.
  const int socket = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  const sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
  if (call(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return socket;
  ::close(socket);
  return -1;
}

// The pointers refer into the given strings, which must outlive them unchanged. exec requires the
// null pointer at the end.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& string : strings) pointers.push_back(string.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

TempDir::TempDir() {
  std::string name = std::filesystem::temp_directory_path() / "velmora-XXXXXX";
  // mkdtemp replaces the X's in place, so name holds the real path only after this call.
  check(::mkdtemp(name.data()) != nullptr, "cannot create {}", name);
  path_ = name;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Process::Process(std::vector<std::string> command, std::vector<std::string> environment) {
  // Inherited variables go after the given ones, because getenv finds the first match: a given
  // VELMORA_LOG wins over an inherited one.
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  // Both arrays are built before the fork. In a program with several threads the child may not
  // allocate, since another thread could have held the allocator's lock.
  const std::vector<char*> arguments = c_strings(command);
  const std::vector<char*> variables = c_strings(environment);
  const int log = ::open((directory_.path() / "output").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);

  // The child asks to die with its parent thread, then points both output streams at the file;
  // those duplicates survive exec, unlike the original descriptor. If exec fails, the child leaves
  // with status 127.
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);
    ::execvpe(arguments.front(), arguments.data(), variables.data());
    ::_exit(127);
  }
  ::close(log);
  check(pid_ > 0, "cannot start {}", command.front());
}

bool Process::is_running() {
  reap(WNOHANG);
  return status_ < 0;
}

int Process::wait() {
  while (status_ < 0) reap(0);
  return status_;
}

int Process::signal_and_wait(int signal) {
  // A collected child gets no signal, because the kernel may have given its process id to another
  // program.
  if (is_running()) ::kill(pid_, signal);
  return wait();
}

std::string Process::output() const {
  std::ostringstream text;
  text << std::ifstream(directory_.path() / "output").rdbuf();
  return text.str();
}

void Process::reap(int options) {
  int status = 0;
  // With WNOHANG, waitpid returns 0 for a child that still runs, and status_ stays negative. Once
  // the status is known, the process id must not be waited for again.
  if (status_ >= 0 || ::waitpid(pid_, &status, options) != pid_) return;
  // An exit with 3 gives 3, and an end by SIGKILL gives 128 + 9 = 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

size_t open_descriptors(pid_t pid) {
  // For the calling process itself, the count includes the descriptor that the directory iterator
  // holds.
  return std::ranges::distance(std::filesystem::directory_iterator(fmt::format("/proc/{}/fd", pid)));
}

size_t process_status(pid_t pid, const std::string& name) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  for (std::string line; std::getline(status, line);) {
    // The colon prevents a match on a longer name. stoull skips the leading blanks and stops at
    // the unit, so "VmRSS:  1234 kB" gives 1234.
    if (line.starts_with(name + ":")) return std::stoull(line.substr(name.size() + 1));
  }
  panic("process {} has no {}", pid, name);
}

// The ports lie below those that the kernel gives to outgoing connections. Holding the UDP port of the same number
// reserves one against tests that run at the same time.
int free_port() {
  std::random_device random;
  while (true) {
    const int port = std::uniform_int_distribution(15000, 30000)(random);
    if (loopback_socket(SOCK_DGRAM, port, ::bind) < 0) continue;
    const int probe = loopback_socket(SOCK_STREAM, port, ::bind);
    // The TCP socket only tests that the port is free and is closed again for the server to bind.
    // The UDP socket stays open.
    if (probe >= 0 && ::close(probe) == 0) return port;
  }
}

int listen_on_loopback(int port) {
  const int socket = loopback_socket(SOCK_STREAM, port, ::bind);
  ::listen(socket, SOMAXCONN);
  return socket;
}

int connect_to_loopback(int port) { return loopback_socket(SOCK_STREAM, port, ::connect); }

bool accepts_connections(int port) {
  const int socket = connect_to_loopback(port);
  // The kernel completes a connection for a listening socket, so this can be true before the
  // server calls accept.
  return socket >= 0 && ::close(socket) == 0;
}

bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so even a limit of zero tries it once.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace velmora::test
