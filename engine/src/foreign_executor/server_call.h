// One incoming call, from its request to its status: the bridge between gRPC's threads and the workers.
#pragma once

#include <grpcpp/generic/async_generic_service.h>

#include <atomic>

#include "foreign_executor/service.h"

namespace velmora {

/// Routes the call to its handler. The reactor frees itself, and counts in `open_calls` until then.
grpc::ServerGenericBidiReactor* start_server_call(grpc::GenericCallbackServerContext& context,
                                                  const ForeignExecutor& handler, std::atomic<size_t>& open_calls);

}  // namespace velmora
