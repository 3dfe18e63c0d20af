// The messages and method paths of the ForeignExecutor service.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foreign_executor.pb.h"

namespace velmora {

using ::ForeignExecutor::ForeignExecRequest;
using ::ForeignExecutor::ForeignHeartBeatRequest;
using ::ForeignExecutor::ForeignPrepareRequest;
using ::ForeignExecutor::ForeignResponse;
using ::ForeignExecutor::ForeignStopRequest;

inline constexpr std::string_view kPreparePath = "/ForeignExecutor.ForeignExecutor/Prepare";
inline constexpr std::string_view kExecutePath = "/ForeignExecutor.ForeignExecutor/Execute";
inline constexpr std::string_view kStopPath = "/ForeignExecutor.ForeignExecutor/Stop";
inline constexpr std::string_view kHeartbeatPath = "/ForeignExecutor.ForeignExecutor/Heartbeat";

inline constexpr int32_t kSuccessKind = 0;
inline constexpr int32_t kFailureKind = 1;

inline ForeignResponse make_response(int32_t kind, std::string body = {}) {
  ForeignResponse response;
  response.set_kind(kind);
  response.set_body(std::move(body));
  return response;
}

}  // namespace velmora
