// A field of a worker node that refers to the live state of an execution. Worker nodes have tags like any other, but a
// plan cannot name one: reading such a field fails, and so does writing it.
#pragma once

#include <memory>

#include "json/codec.h"

namespace velmora {

template <class T>
struct InMemory : std::shared_ptr<T> {
  InMemory() = default;
  InMemory(std::shared_ptr<T> state) : std::shared_ptr<T>(std::move(state)) {}
};

template <class T>
struct json::Codec<InMemory<T>> {
  static Status read(const Value& in, InMemory<T>&) { return in.error("This is a dummy deserializer"); }
  static void write(Writer& out, const InMemory<T>&) { out.fail("This is a dummy serializer"); }
};

}  // namespace velmora
