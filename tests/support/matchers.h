// Matchers for results and panics, and a readable form of Error in failure messages.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base/error.h"
#include "base/panic.h"
#include "base/panic_location.h"

namespace velmora {

inline void PrintTo(const Error& error, std::ostream* out) { *out << error.to_string(); }

namespace test {

MATCHER(IsOk, "") {
  if (!arg) *result_listener << "which failed with " << arg.error().to_string();
  return arg.has_value();
}

/// A failed Result whose display form contains `text`.
MATCHER_P(FailsWith, text, "") {
  *result_listener << "which " << (arg ? "succeeded" : "failed with " + arg.error().to_string());
  return !arg && arg.error().to_string().contains(text);
}

/// A callable that panics with a message containing `text`.
inline auto PanicsWith(const std::string& text) {
  return testing::ThrowsMessage<PanicException>(testing::HasSubstr(text));
}

}  // namespace test
}  // namespace velmora
