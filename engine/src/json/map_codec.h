// A map with integer keys, as an object whose keys are the numbers in decimal. Of a repeated key, the last one counts.
#pragma once

#include <charconv>
#include <map>

#include "json/codec.h"

namespace velmora::json {

template <std::integral Key, class T>
struct Codec<std::map<Key, T>> {
  static Status read(const Value& in, std::map<Key, T>& out) {
    if (!in.is(Value::Kind::Object)) return in.invalid_type("a map");
    for (const Value& member : in.items()) {
      const std::string_view text = member.key();
      Key key = 0;
      const auto [end, failure] = std::from_chars(text.begin(), text.end(), key);
      if (failure != std::errc{} || end != text.end()) return member.error("invalid key, expected an id");
      TRY(json::read(member, out[key]));
    }
    return {};
  }

  static void write(Writer& out, const std::map<Key, T>& map) {
    out.begin_object();
    for (const auto& [key, value] : map) {
      out.key(std::to_string(key));
      json::write(out, value);
    }
    out.end_object();
  }
};

}  // namespace velmora::json
