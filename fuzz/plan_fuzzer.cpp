// Fuzzes the service with a plan, a configuration and parameters, on a host with small tables in this process. Whatever
// they say, the request must be answered without a sanitizer's finding or a huge allocation, and Stop must end it.

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netdb.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include "column/byte_stream.h"
#include "corpus.h"
#include "foreign_executor/service.h"
#include "json_mutator.h"
#include "plan/motion/peer_frame.h"
#include "plan_seeds.h"
#include "runtime/spawn.h"
#include "support/local_storage.h"

extern "C" size_t LLVMFuzzerMutate(char* data, size_t size, size_t max_size);

namespace velmora::fuzz {
namespace {

/// A plan can ask for any number of rows. This is what bounds them, and with them its memory.
constexpr std::chrono::milliseconds kRunTime{60};

const ForeignExecSerivce service;
std::optional<JsonMutator> mutator;

/// Plans name peers, servers and, through their names, resolvers. From here on no thread can open a socket.
void forbid_sockets() {
  sock_filter rules[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{.len = std::size(rules), .filter = rules};
  check(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0,
        "cannot forbid sockets");
}

/// Reads an execution to its end and gives true, or abandons it at the deadline.
Async<bool> execute(ForeignExecRequest request, Clock::time_point deadline) {
  auto [sender, responses] = make_channel<ForeignResponse>(1);
  spawn(service.execute(std::move(request), std::move(sender)));
  while (Clock::now() < deadline) {
    const auto [response, timed_out] = co_await responses.recv_for(deadline - Clock::now());
    if (!response) co_return !timed_out;
    if (response->kind() == kSuccessKind) unwrap(read_peer_frame(response->body()));
  }
  co_return false;
}

Async<> serve(std::string plan, std::string config, std::string params) {
  ForeignPrepareRequest prepare;
  prepare.set_plan(std::move(plan));
  prepare.set_config(std::move(config));
  const ForeignResponse prepared = co_await service.prepare(std::move(prepare));
  if (prepared.kind() != kSuccessKind) co_return;

  ForeignExecRequest request;
  request.set_id(unwrap(SliceSource(prepared.body()).read_u64()));
  request.set_params(std::move(params));
  // The second execution meets the state that the first has left.
  const Clock::time_point deadline = Clock::now() + kRunTime;
  for (const uint64_t bound : {UINT64_MAX, uint64_t{3}}) {
    request.set_bound(bound);
    if (!co_await execute(request, deadline)) break;
  }

  ForeignStopRequest stop;
  stop.set_id(request.id());
  co_await service.stop(stop);
}

void test_request(std::string_view input) {
  const std::optional<JsonTree> request = JsonTree::parse(input);
  if (!request || request->items.size() != 3) return;
  const std::vector<JsonTree>& texts = request->items;
  spawn_and_wait(serve(texts[0].to_string(), texts[1].to_string(), texts[2].to_string()));
}

/// Gives the size, which is 0 for a document that does not fit.
size_t store(const JsonTree& document, char* out, size_t max_size) {
  const std::string text = document.to_string();
  return text.size() <= max_size ? text.copy(out, max_size) : 0;
}

}  // namespace

/// Without sockets the real one says "try again", which the MySQL client does for many seconds.
extern "C" [[gnu::visibility("default")]] int getaddrinfo(const char*, const char*, const addrinfo*, addrinfo**) {
  return EAI_NONAME;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  forbid_sockets();
  [[maybe_unused]] static const auto* const storage = new test::LocalStorage;
  add_seed_tables();
  const std::vector<std::string> seeds = plan_seeds();
  mutator.emplace(seeds);
  prepare_arguments(*argc, *argv, seeds);
  return 0;
}

/// gRPC's thread pool does not always free the few bytes with which it starts a thread.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer chooses the name
extern "C" [[gnu::visibility("default")]] const char* __lsan_default_suppressions() {
  return "leak:ThreadPool::StartThread\nleak:libgpr.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const char* data, size_t size) {
  test_request({data, size});
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(char* data, size_t size, size_t max_size, unsigned seed) {
  // Now and then the bytes are changed instead, for the parser's sake.
  std::optional<JsonTree> document = seed % 32 == 0 ? std::nullopt : JsonTree::parse({data, size});
  if (!document) return LLVMFuzzerMutate(data, size, max_size);
  mutator->mutate(*document, seed);
  return store(*document, data, max_size);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const char* data, size_t size, const char* other_data, size_t other_size,
                                            char* out, size_t max_size, unsigned seed) {
  std::optional<JsonTree> document = JsonTree::parse({data, size});
  std::optional<JsonTree> other = JsonTree::parse({other_data, other_size});
  if (!document || !other) return 0;
  mutator->cross_over(*document, *std::move(other), seed);
  return store(*document, out, max_size);
}

}  // namespace velmora::fuzz
