/*
 * Turns messages into gRPC byte buffers and back. A request is serialized whole; a response with a
 * body gets a hand-written header in front of the body's own memory, so the buffer has two slices.
 * Decoding parses the buffer, then looks through the leftover fields for ones the message should
 * have understood.
 */
#include "foreign_executor/wire.h"

#include <fmt/core.h>
#include <google/protobuf/io/coded_stream.h>
#include <grpcpp/support/proto_buffer_reader.h>

#include <array>

namespace velmora {

grpc::ByteBuffer encode_request(const google::protobuf::Message& request) {
  const grpc::Slice bytes(request.SerializeAsString());
  return {&bytes, 1};
}

grpc::ByteBuffer encode_response(ForeignResponse response) {
  if (response.body().empty()) return encode_request(response);

  using google::protobuf::io::CodedOutputStream;
  // A key is the field number times 8 plus the wire type: 0x08 is field 1 as a varint, 0x1A is 3 *
  // 8 + 2, field 3 with a length.
  constexpr uint8_t kKindKey = 0x08;
  constexpr uint8_t kBodyKey = 0x1A;
  // Two one-byte keys and two varints of at most 10 bytes need 22.
  std::array<uint8_t, 24> header;
  uint8_t* end = header.data();
  if (response.kind() != 0) {
    *end++ = kKindKey;
    end = CodedOutputStream::WriteVarint32SignExtendedToArray(response.kind(), end);
  }
  *end++ = kBodyKey;
  end = CodedOutputStream::WriteVarint64ToArray(response.body().size(), end);

  // The slice takes ownership of the string, and free_body deletes it when the last reference to
  // the slice goes.
  std::string* body = response.release_body();
  const auto free_body = [](void* owner) { delete static_cast<std::string*>(owner); };
  const std::array slices = {grpc::Slice(header.data(), end - header.data()),
                             grpc::Slice(body->data(), body->size(), free_body, body)};
  return {slices.data(), slices.size()};
}

grpc::Status decode_message(grpc::ByteBuffer& bytes, google::protobuf::Message& message) {
  const auto refusal = [&](std::string_view what) {
    return grpc::Status(grpc::INTERNAL, fmt::format("failed to decode {}: {}", message.GetDescriptor()->name(), what));
  };
  grpc::ProtoBufferReader reader(&bytes);
  if (!reader.status().ok() || !message.ParseFromZeroCopyStream(&reader)) return refusal("malformed message");

  // Protobuf files a known field number with an unexpected wire type under the unknown fields and
  // still reports success. Numbers that the message does not declare pass.
  const auto& skipped = message.GetReflection()->GetUnknownFields(message);
  for (int i = 0; i < skipped.field_count(); ++i) {
    if (const auto* known = message.GetDescriptor()->FindFieldByNumber(skipped.field(i).number())) {
      return refusal("wrong wire type for " + known->name());
    }
  }
  return grpc::Status::OK;
}

}  // namespace velmora
