/*
 * Keeps a process-wide map from signature to constructor, which `add` fills and the lookups read.
 */
#include "scalar/scalar_func.h"

#include <map>

#include "base/panic.h"

namespace velmora {
namespace {

// `std::less<>` lets `find` search by string view without building a string.
std::map<std::string, ScalarFunc::Constructor, std::less<>>& constructors() {
  static std::map<std::string, ScalarFunc::Constructor, std::less<>> by_signature;
  return by_signature;
}

}  // namespace

void ScalarFunc::add(std::string signature, Constructor constructor) {
  const auto [entry, added] = constructors().try_emplace(std::move(signature), std::move(constructor));
  // `try_emplace` leaves an existing entry untouched, so `entry->first` names the signature that
  // was taken.
  check(added, "signature {} is registered twice", entry->first);
}

const ScalarFunc::Constructor* ScalarFunc::find(std::string_view signature) {
  const auto entry = constructors().find(signature);
  return entry != constructors().end() ? &entry->second : nullptr;
}

std::vector<std::string_view> ScalarFunc::signatures() {
  std::vector<std::string_view> all;
  // The views point at the map's own keys, so they outlive this call.
  for (const auto& [signature, constructor] : constructors()) all.emplace_back(signature);
  return all;
}

}  // namespace velmora
