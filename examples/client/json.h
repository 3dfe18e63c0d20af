// The little JSON that this client reads, by way of the parser that comes with Protocol Buffers.
#pragma once

#include <google/protobuf/struct.pb.h>
#include <google/protobuf/util/json_util.h>

#include <string>

namespace example {

using Json = google::protobuf::Value;

/// An empty value if the text is not JSON.
inline Json parse_json(const std::string& text) {
  Json value;
  return google::protobuf::util::JsonStringToMessage(text, &value).ok() ? value : Json();
}

/// An empty value unless this is an object with such a member.
inline Json member(const Json& object, const std::string& name) {
  const auto& members = object.struct_value().fields();
  return members.contains(name) ? members.at(name) : Json();
}

}  // namespace example
