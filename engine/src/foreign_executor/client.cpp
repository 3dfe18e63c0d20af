/*
 * Runs calls to a peer over gRPC's callback API and hands their responses to coroutines through a
 * bounded channel. Each request opens a bidirectional stream, and the calls that want a single
 * answer read that stream to its end. A client checks its channel before a call and replaces it
 * unless it is ready. Clients that are handed back wait in a process-wide cache under one mutex
 * until they are taken again or swept. A stream dropped early is cancelled, then drained by a
 * cleanup task that frees it.
 */
#include "foreign_executor/client.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>

#include <unordered_map>

#include "foreign_executor/wire.h"
#include "runtime/idle_stack.h"
#include "runtime/spawn.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

std::unexpected<Error> status_error(const grpc::Status& status) {
  return internal_error("gRPC status {}: {}", static_cast<int>(status.error_code()), status.error_message());
}

/// "http://host:port/" as gRPC's "dns:///host:port". Naming the resolver keeps a plan from choosing another one.
Result<std::string> target_of(std::string_view address) {
  constexpr std::string_view kScheme = "http://";
  if (!address.starts_with(kScheme)) return internal_error("invalid URI: expected http://host:port");
  address.remove_prefix(kScheme.size());
  const std::string_view authority = address.substr(0, address.find_first_of("/?#"));
  const auto is_allowed = [](unsigned char c) { return std::isalnum(c) || std::string_view(".-_:[]").contains(c); };
  if (authority.empty() || !std::ranges::all_of(authority, is_allowed)) return internal_error("invalid URI authority");
  // A colon inside brackets is part of an IPv6 address, not a port: "[::1]" becomes "[::1]:80",
  // while "[::1]:9000" stays as it is.
  const bool has_port = authority.contains(':') && !authority.ends_with(']');
  return fmt::format("dns:///{}{}", authority, has_port ? "" : ":80");
}

std::shared_ptr<grpc::Channel> make_grpc_channel(const std::string& target) {
  grpc::ChannelArguments arguments;
  // -1 lifts gRPC's default limit on the size of a received message.
  arguments.SetMaxReceiveMessageSize(-1);
  arguments.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  arguments.SetInt(GRPC_ARG_ENABLE_RETRIES, 0);
  arguments.SetInt(GRPC_ARG_SERVICE_CONFIG_DISABLE_RESOLUTION, 1);
  arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);  // a shared subchannel would bring its back-off along
  return grpc::CreateCustomChannel(target, grpc::InsecureChannelCredentials(), arguments);
}

/// Blocks until the first attempt to connect has succeeded or failed.
bool await_connection(grpc::Channel& channel) {
  while (true) {
    // Passing true makes an idle channel start to connect; without it the loop could wait on an
    // idle channel for ever.
    const grpc_connectivity_state state = channel.GetState(true);
    if (state != GRPC_CHANNEL_IDLE && state != GRPC_CHANNEL_CONNECTING) return state == GRPC_CHANNEL_READY;
    // The second only bounds one wait. The loop then looks at the state again, so it does not
    // limit the attempt itself.
    channel.WaitForStateChange(state, std::chrono::system_clock::now() + 1s);
  }
}

// Declared ahead because the cache hands it to its sweeper, while its body needs the complete
// cache.
bool close_idle_clients_since(Clock::time_point since);

/// An address keeps its entry, also when it has no idle client left.
struct ConnectionCache {
  std::mutex mutex;
  std::unordered_map<std::string, IdleStack<ForeignExecutorClient>> idle;
  IdleSweeper sweeper{close_idle_clients_since};
};

ConnectionCache& connection_cache() {
  // Never deleted, so no channel is closed from here during static destruction at exit.
  static auto* const HASHMAP = new ConnectionCache;
  return *HASHMAP;
}

/// Closes those handed back before `since`, outside the lock, and tells whether any client stays idle.
bool close_idle_clients_since(Clock::time_point since) {
  ConnectionCache& cache = connection_cache();
  std::vector<ForeignExecutorClient> stale;
  const std::scoped_lock lock(cache.mutex);
  bool any_idle = false;
  for (auto& [address, clients] : cache.idle) {
    std::ranges::move(clients.take_idle_since(since), std::back_inserter(stale));
    any_idle |= !clients.empty();
  }
  // The lock goes before `stale`, which closes the clients.
  return any_idle;
}

}  // namespace

/// One request and its responses, read a few ahead of the consumer.
class ResponseStream::Call final : public grpc::ClientBidiReactor<grpc::ByteBuffer, grpc::ByteBuffer> {
 public:
  Call(std::shared_ptr<grpc::Channel> channel, std::string_view path, grpc::ByteBuffer request) : path_(path) {
    // gRPC reads the request after the constructor has returned, so the bytes must live in the
    // call.
    request_.Swap(&request);
    grpc::GenericStub(std::move(channel)).PrepareBidiStreamingCall(&context_, path_, {}, this);
    AddHold();  // until the last read has failed, since reads are also started from outside gRPC's callbacks
    StartWriteLast(&request_, {});
    StartRead(&response_);
    // Callbacks may run on other threads from here on, so the hold, the write and the first read
    // are set up before it.
    StartCall();
  }

  Async<Result<Received<ForeignResponse>>> next_for(Clock::duration limit) {
    auto [bytes, timed_out] = co_await arrived_.receiver.recv_for(limit);
    if (timed_out) co_return Received<ForeignResponse>{.timed_out = true};
    // The status may be read only now: the channel has ended, and OnDone sets the status before
    // that. A time-out also comes without bytes, hence the earlier check.
    if (!bytes && !status_.ok()) co_return status_error(status_);
    if (!bytes) co_return Received<ForeignResponse>{};

    // Before decoding, so that a response that fails to decode still makes room for the next read.
    note_taken();
    ForeignResponse response;
    if (const grpc::Status decoded = decode_message(*bytes, response); !decoded.ok()) co_return status_error(decoded);
    co_return Received<ForeignResponse>{std::move(response)};
  }

  bool is_done() const { return done_; }
  void cancel() { context_.TryCancel(); }

  /// Waits until gRPC has let go of the call. The call is never freed on one of gRPC's threads, because it may hold
  /// the last reference to the channel, whose end joins those threads.
  static Async<> dispose(std::unique_ptr<Call> call) {
    while (co_await call->arrived_.receiver.recv()) call->note_taken();
  }

 private:
  static constexpr int kReadAhead = 4;

  void OnReadDone(bool ok) override {
    // No further message will come. Giving up the hold lets gRPC call OnDone.
    if (!ok) return RemoveHold();
    grpc::ByteBuffer bytes;
    bytes.Swap(&response_);
    // There is room, because a read is started only while fewer than four responses are untaken.
    arrived_.sender.try_send(bytes);
    if (++untaken_ < kReadAhead) StartRead(&response_);
  }

  void note_taken() {
    // gRPC allows one pending read at a time, so exactly one side may start the next. If the count
    // reached 4, the reader stopped and taking one restarts it; if the taker gets in first, the
    // count goes 3, 2, 3 and OnReadDone goes on by itself.
    if (untaken_-- == kReadAhead) StartRead(&response_);
  }

  void OnDone(const grpc::Status& status) override {
    status_ = status;
    // The local sender closes the channel at the end of this function, after both fields are set.
    // The receiver may free the call once it sees the end, so nothing here may touch a member
    // after that.
    const Sender<grpc::ByteBuffer> ends_the_stream = std::move(arrived_.sender);
    done_ = true;
  }

  std::string path_;
  grpc::ClientContext context_;
  grpc::ByteBuffer request_;
  grpc::ByteBuffer response_;
  grpc::Status status_;  // set before the channel ends
  Channel<grpc::ByteBuffer> arrived_ = make_channel<grpc::ByteBuffer>(kReadAhead);
  std::atomic<int> untaken_ = 0;  // no read is pending while this is kReadAhead
  std::atomic<bool> done_ = false;
};

ResponseStream::ResponseStream(std::unique_ptr<Call> call) : call_(std::move(call)) {}
ResponseStream::ResponseStream(ResponseStream&&) noexcept = default;

ResponseStream::~ResponseStream() {
  // A moved-from stream has no call, and a finished one can be freed right here.
  if (!call_ || call_->is_done()) return;
  call_->cancel();
  Runtime::instance().start_cleanup(Call::dispose(std::move(call_)));
}

Async<Result<Received<ForeignResponse>>> ResponseStream::next_for(Clock::duration limit) {
  return call_->next_for(limit);
}

Async<Result<ForeignExecutorClient>> ForeignExecutorClient::connect(std::string address) {
  // The client has no channel until reconnect() makes one, and start() relies on having it.
  ForeignExecutorClient client(CO_TRY(target_of(address)));
  CO_TRY(co_await client.reconnect());
  co_return client;
}

Async<Result<ForeignResponse>> ForeignExecutorClient::prepare(const ForeignPrepareRequest& request, GiveUp give_up) {
  return call(kPreparePath, request, std::move(give_up));
}

Async<Result<ResponseStream>> ForeignExecutorClient::execute(const ForeignExecRequest& request) {
  return start(kExecutePath, request);
}

Async<Result<ForeignResponse>> ForeignExecutorClient::stop(const ForeignStopRequest& request, GiveUp give_up) {
  return call(kStopPath, request, std::move(give_up));
}

Async<Result<ForeignResponse>> ForeignExecutorClient::heartbeat(const ForeignHeartBeatRequest& request,
                                                                GiveUp give_up) {
  return call(kHeartbeatPath, request, std::move(give_up));
}

// A channel that has failed refuses calls until its back-off is over, so it is replaced instead of reused.
Async<Status> ForeignExecutorClient::reconnect() {
  channel_ = make_grpc_channel(target_);
  // The wait blocks, so it runs off the workers, with its own reference to the channel.
  if (co_await spawn_blocking([channel = channel_] { return await_connection(*channel); }).join()) co_return {};
  co_return internal_error("transport error: cannot connect to {}", target_.substr(target_.rfind('/') + 1));
}

Async<Result<ResponseStream>> ForeignExecutorClient::start(std::string_view path,
                                                           const google::protobuf::Message& request) {
  // Passing false only looks. An idle channel counts as not ready too and is replaced.
  if (channel_->GetState(false) != GRPC_CHANNEL_READY) {
    const Status connected = co_await reconnect();
    if (!connected) co_return status_error({grpc::UNKNOWN, "Service was not ready: " + connected.error().text()});
  }
  co_return ResponseStream(std::make_unique<ResponseStream::Call>(channel_, path, encode_request(request)));
}

Async<Result<ForeignResponse>> ForeignExecutorClient::call(std::string_view path,
                                                           const google::protobuf::Message& request, GiveUp give_up) {
  // Reads on after the first response, because the peer's final status comes only at the end and
  // can still turn the call into a failure. Later responses are dropped.
  ResponseStream stream = CO_TRY(co_await start(path, request));
  std::optional<ForeignResponse> response;
  while (true) {
    auto [item, timed_out] = CO_TRY(co_await stream.next_for(1s));
    // Returning destroys the stream, which cancels the call. The question is put only after a
    // second without a response.
    if (timed_out && give_up && give_up()) co_return status_error({grpc::CANCELLED, "the peer did not answer"});
    if (!timed_out && !item) break;
    if (!response) response = std::move(item);
  }
  if (!response) co_return status_error({grpc::INTERNAL, "Missing response message."});
  co_return *std::move(response);
}

Async<Result<ForeignExecutorClient>> get_connection(std::string address) {
  // A cached client may have lost its connection while idle; start() finds that out and connects
  // again.
  if (auto client = get_cached_connection(address)) co_return *std::move(client);
  co_return co_await ForeignExecutorClient::connect(std::move(address));
}

std::optional<ForeignExecutorClient> get_cached_connection(const std::string& address) {
  ConnectionCache& cache = connection_cache();
  const std::scoped_lock lock(cache.mutex);
  // A lookup with find() adds no entry for an address that has never had a client handed back.
  const auto entry = cache.idle.find(address);
  if (entry == cache.idle.end()) return std::nullopt;
  return entry->second.take();
}

void put_connection(const std::string& address, ForeignExecutorClient client) {
  ConnectionCache& cache = connection_cache();
  {
    const std::scoped_lock lock(cache.mutex);
    cache.idle[address].put(std::move(client), Clock::now());
  }
  // After the lock is released, since the sweeper's callback takes the same mutex.
  cache.sweeper.arm();
}

void close_idle_connections(Clock::time_point now) { connection_cache().sweeper.sweep(now); }

}  // namespace velmora
