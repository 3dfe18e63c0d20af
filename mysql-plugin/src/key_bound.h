// One bound of an index range, from the engine's values to the storage layer's key record.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>

#include "cshim/cursor.h"
#include "plan/storage/cursor.h"

namespace velmora {

/// Decimals, dates and times travel as their text, which the key's column parses.
using FieldArg = std::variant<int64_t, double, std::string>;

/// Allocates nothing for numbers, since a nested loop sets two bounds for each of its rows.
class KeyBound {
 public:
  KeyBound() = default;
  KeyBound(const KeyBound&) = delete;

  void clear() { record_.num_arg = 0; }
  /// An INTERVAL, or more than `kMaxKeyValues` values in all, is a panic.
  void append(KeyValues values, bool inclusive);

  /// Null when there is no bound.
  const field_arg* record() const { return record_.num_arg > 0 ? &record_ : nullptr; }
  bool is_closed() const { return is_closed_; }

 private:
  std::array<FieldArg, kMaxKeyValues> args_;
  std::array<int32_t, kMaxKeyValues> lengths_{};
  std::array<const void*, kMaxKeyValues> pointers_{};
  std::array<uint8_t, kMaxKeyValues> kinds_{};
  field_arg record_{0, lengths_.data(), pointers_.data(), kinds_.data()};
  bool is_closed_ = true;
};

}  // namespace velmora
