// The values of statement parameters and external parameters.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "column/column.h"
#include "scalar/constant.h"

namespace velmora {

/// Either VALUE, one value for all rows, or COLUMN, one value per row of the input, which a nested-loop join binds
/// when it runs a batch of outer rows at once.
class ParamVal {
 public:
  ParamVal() = default;
  explicit ParamVal(Constant value) : held_(std::move(value)) {}
  explicit ParamVal(Column column) : held_(std::move(column)) {}

  /// Exactly one of the two is not null.
  const Constant* constant() const { return std::get_if<Constant>(&held_); }
  const Column* column() const { return std::get_if<Column>(&held_); }

 private:
  std::variant<Constant, Column> held_;
};

/// The parameters by id, from 0 up to a length. An absent entry has not been given a value, which is not the same as
/// NULL. Only the present entries take memory, so that any 32-bit id may be set.
class ParamList {
 public:
  using Entry = std::pair<uint32_t, ParamVal>;

  ParamList() = default;
  ParamList(std::initializer_list<std::optional<ParamVal>> entries);

  /// One more than the last id that may be read.
  uint64_t size() const { return size_; }
  /// Null for an absent entry. An id at or past `size()` is a panic.
  const ParamVal* at(uint32_t id) const;
  /// The present entries, by id.
  std::span<const Entry> present() const { return entries_; }

  /// Lengthens the list with absent entries, if it is shorter.
  void extend_to(uint64_t size) { size_ = std::max(size_, size); }
  void push_back(std::optional<ParamVal> entry);
  /// Replaces an entry, lengthening the list as needed.
  void set(uint32_t id, ParamVal value);

 private:
  std::vector<Entry> entries_;  // sorted by id
  uint64_t size_ = 0;
};

/// {"VALUE":{"val":{"INT4":5},"typ":"INT4"}}. Reading or writing a COLUMN panics, as it does for any column.
template <>
struct json::Codec<ParamVal> {
  static Status read(const json::Value& in, ParamVal& out);
  static void write(Writer& out, const ParamVal& param);
};

/// A sequence with null for an absent entry. The debug form counts a long run of absent entries instead of listing it.
template <>
struct json::Codec<ParamList> {
  static Status read(const json::Value& in, ParamList& out);
  static void write(Writer& out, const ParamList& list);
};

}  // namespace velmora
