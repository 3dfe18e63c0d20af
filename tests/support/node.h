// A real storage node in a process of its own, and a blocking client for it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foreign_executor/client.h"
#include "support/plans.h"
#include "support/process.h"

namespace velmora::test {

/// Calls a node as a compute node would. A response of kind 1 comes back as its Error.
class NodeClient {
 public:
  /// Panics if nobody listens at "http://host:port".
  explicit NodeClient(const std::string& url);

  /// Without a session id, the task gets a session of its own.
  Result<uint64_t> prepare(const std::string& plan, const PlanConfig& settings = config(), std::string session = "");
  Result<ResponseStream> start(uint64_t id, const std::string& params = kNoParams, uint64_t bound = UINT64_MAX);
  Result<std::vector<DataBlock>> execute(uint64_t id, const std::string& params = kNoParams,
                                         uint64_t bound = UINT64_MAX);
  /// Gives the body of the answer.
  Result<std::string> stop(uint64_t id);

  /// Prepare, Execute and Stop.
  Result<std::vector<DataBlock>> run(const std::string& plan, const PlanConfig& settings = config(),
                                     const std::string& params = kNoParams);

  ForeignExecutorClient& raw() { return client_; }

 private:
  ForeignExecutorClient client_;
};

/// The next response, or nothing at the end of the stream.
Result<std::optional<ForeignResponse>> next_response(ResponseStream& stream);
/// Reads a stream to its end or its first failure.
Result<std::vector<DataBlock>> collect(ResponseStream& stream);

/// velmora_host with the plugin loaded.
class Node {
 public:
  struct Options {
    std::filesystem::path tables;    // none if empty
    std::filesystem::path data_dir;  // a new directory if empty
    int port = free_port();
    std::string log_level = "debug";
  };

  /// Returns once the node serves.
  explicit Node(const Options& options);
  Node() : Node(Options()) {}
  /// Panics unless SIGTERM makes a node that still runs exit with 0, as it does not after a sanitizer's finding.
  ~Node() noexcept(false);

  static std::vector<std::string> command(int port, const std::filesystem::path& tables,
                                          const std::filesystem::path& data_dir);

  int port() const { return port_; }
  std::string url() const { return fmt::format("http://127.0.0.1:{}", port_); }
  NodeClient client() const { return NodeClient(url()); }
  Process& process() { return process_; }
  std::string log() const { return process_.output(); }

  /// Ends the node without a shutdown.
  void kill();

 private:
  TempDir scratch_;
  int port_;
  Process process_;
  bool killed_ = false;
};

}  // namespace velmora::test
