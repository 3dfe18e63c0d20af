// Messages to and from gRPC's byte buffers.
//
// Server and client do this themselves, because gRPC's typed interfaces copy every frame, and take a message that does
// not decode for an unknown method on the server and for the end of the stream on the client.
#pragma once

#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/status.h>

#include "foreign_executor/messages.h"

namespace velmora {

grpc::ByteBuffer encode_request(const google::protobuf::Message& request);

/// Hands the body over without copying it.
grpc::ByteBuffer encode_response(ForeignResponse response);

/// INTERNAL if the bytes are not such a message, or give one of its fields the wrong wire type.
grpc::Status decode_message(grpc::ByteBuffer& bytes, google::protobuf::Message& message);

}  // namespace velmora
