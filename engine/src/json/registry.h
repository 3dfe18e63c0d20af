// Families of classes behind one interface, told apart in JSON by a tag that stands among their fields:
// {"type":"Limit","limit":...}.
//
// The interface derives from Tagged and has `static json::Registry<Interface>& registry()`; with that,
// std::shared_ptr<const Interface> can be read, written and used in field tables. A member derives from
// WithFields<Member, Interface>, has `type_name` and `fields()`, and is added to the registry by an explicit call,
// since static registrars vanish from static libraries.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "json/fields.h"

namespace velmora::json {

class Tagged {
 public:
  virtual ~Tagged() = default;

  virtual std::string_view tag() const = 0;
  /// Writes the members that follow the tag.
  virtual void write_fields(Writer& out) const = 0;
};

/// Implements Tagged from `Derived::type_name` and `Derived::fields()`.
template <class Derived, class Interface>
class WithFields : public Interface {
 public:
  using Interface::Interface;

  std::string_view tag() const override { return Derived::type_name; }
  void write_fields(Writer& out) const override { json::write_fields(out, static_cast<const Derived&>(*this)); }
};

namespace detail {

class UntypedRegistry {
 public:
  using Reader = std::function<Result<std::shared_ptr<const Tagged>>(const Value&)>;

  explicit UntypedRegistry(std::string_view tag_key) : tag_key_(tag_key) {}

  void add(std::string_view tag, Reader reader);
  std::vector<std::string_view> tags() const;
  Result<std::shared_ptr<const Tagged>> read(const Value& in) const;
  void write(Writer& out, const Tagged& object) const;

 private:
  std::string_view tag_key_;
  std::map<std::string, Reader, std::less<>> readers_;
};

}  // namespace detail

/// Filled once before the first request, and read without a lock from then on.
template <class Interface>
class Registry : private detail::UntypedRegistry {
 public:
  using Pointer = std::shared_ptr<const Interface>;

  explicit Registry(std::string_view tag_key = "type") : UntypedRegistry(tag_key) {}

  /// Adds classes that are read through their field tables.
  template <class... Members>
  void add() {
    (add(Members::type_name, [](const Value& in) { return json::read<std::shared_ptr<const Members>>(in); }), ...);
  }

  /// Adds a tag whose reader, `Result<Pointer>(const Value&)`, gets the whole object.
  template <class Read>
  void add(std::string_view tag, Read reader) {
    UntypedRegistry::add(
        tag, [reader](const Value& in) -> Result<std::shared_ptr<const Tagged>> { return Pointer(TRY(reader(in))); });
  }

  Result<Pointer> read(const Value& in) const {
    return std::static_pointer_cast<const Interface>(TRY(UntypedRegistry::read(in)));
  }

  /// In ascending byte order.
  using UntypedRegistry::tags;
  using UntypedRegistry::write;
};

/// The registry of a small family whose members are all known in one place.
template <class Interface, class... Members>
Registry<Interface>& fixed_registry(std::string_view tag_key = "type") {
  static auto* const registry = [&] {
    auto* members = new Registry<Interface>(tag_key);
    members->template add<Members...>();
    return members;
  }();
  return *registry;
}

template <class T>
concept TaggedInterface = std::same_as<decltype(T::registry()), Registry<T>&>;

/// Equality needs `bool equal(const Interface&) const` on the interface.
template <TaggedInterface Interface>
struct Codec<std::shared_ptr<const Interface>> {
  using Pointer = std::shared_ptr<const Interface>;

  static Status read(const Value& in, Pointer& out) {
    out = TRY(Interface::registry().read(in));
    return {};
  }
  static void write(Writer& out, const Pointer& object) { Interface::registry().write(out, *object); }
  static bool equal(const Pointer& a, const Pointer& b) { return a->equal(*b); }
};

}  // namespace velmora::json
