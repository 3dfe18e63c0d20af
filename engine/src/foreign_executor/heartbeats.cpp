#include "foreign_executor/heartbeats.h"

#include <fmt/ranges.h>

#include "base/log.h"
#include "column/buffer_pool.h"
#include "foreign_executor/client.h"
#include "task/engine_rt.h"

namespace velmora {
namespace {

constexpr Logger logger{"engine::session"};
constexpr std::chrono::seconds kPeriod{1};
constexpr std::chrono::seconds kTaskTimeout{60};
constexpr std::chrono::seconds kSendTimeout{10};  // or sends to a frozen peer would pile up, each on its own connection

std::atomic<bool> SHUTDOWN = false;

Async<> end_expired_task(uint64_t id) {
  // Nobody is left to hear how the stop went, and the id must be forgotten in any case.
  std::ignore = co_await catch_panic(EngineRT::get_instance().async_task_end(id));
  SessionManger::get_instance().remove_task(id);
}

Async<> send_heartbeat(std::string peer, std::vector<uint64_t> ids) {
  logger.debug("Send heartbeat to {}: {}", peer, ids);
  ForeignHeartBeatRequest request;
  request.set_taskids(json::to_string(ids));

  Result<ForeignExecutorClient> client = co_await get_connection(peer);
  if (!client) co_return;
  const auto give_up = [deadline = Clock::now() + kSendTimeout] { return SHUTDOWN || Clock::now() > deadline; };
  if (const auto response = co_await client->heartbeat(request, give_up); !response) {
    logger.error("Failed to send heartbeat to {}: {}", peer, response.error().text());
  }
  put_connection(peer, *std::move(client));
}

Async<> check_loop() {
  while (!SHUTDOWN) {
    end_expired_tasks(kTaskTimeout);
    release_idle_blocks();
    co_await sleep_for(kPeriod);
  }
}

}  // namespace

Async<> heartbeats_check_loop() {
  // Here rather than in the loop's first step, so that a shutdown that comes before the loop first runs still ends it.
  SHUTDOWN = false;
  return check_loop();
}

std::vector<JoinHandle<void>> end_expired_tasks(Clock::duration timeout) {
  std::vector<uint64_t> expired;
  for (const auto& session : SessionManger::get_instance().active_sessions()) {
    session->check_task_timeout(timeout, expired);
  }
  if (!expired.empty()) logger.error("Stop expired tasks: {}", expired);

  std::vector<JoinHandle<void>> endings;
  endings.reserve(expired.size());
  for (const uint64_t id : expired) endings.push_back(spawn(end_expired_task(id)));
  return endings;
}

void start_heartbeats_loop() {
  static std::once_flag started;
  std::call_once(started, [] { spawn(heartbeats_loop()); });
}

Async<> heartbeats_loop() {
  while (!SHUTDOWN) {
    for (const auto& [peer, ids] : SessionManger::get_instance().create_heartbeats()) {
      spawn(send_heartbeat(peer, {ids.begin(), ids.end()}));
    }
    co_await sleep_for(kPeriod);
  }
}

void shutdown_heatbeats_loop() { SHUTDOWN = true; }

}  // namespace velmora
