// Writes a value as compact JSON, or as its debug form. Both come from the same calls, so a type describes itself once:
//
//   Json:   {"val":{"INT4":5},"typ":"INT4"}
//   Debug:  Constant { val: Some(INT4(5)), typ: INT4 }
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace velmora::json {

class Writer {
 public:
  enum class Style : uint8_t { Json, Debug };

  explicit Writer(Style style = Style::Json) : style_(style) {}

  bool is_debug() const { return style_ == Style::Debug; }
  /// The text so far, whether or not the writing has failed.
  std::string take() && { return std::move(out_); }
  /// The text, or the first failure as an InternalErr.
  Result<std::string> finish() &&;

  /// Marks the writing as failed, for a value that has no written form; only the first failure is kept.
  void fail(std::string_view message);

  void null();
  void boolean(bool value);
  void integer(__int128 value);
  /// The shortest text that reads back as the same value. JSON has null for what is not finite.
  void number(float value);
  void number(double value);
  /// Bytes that are not UTF-8 are replaced.
  void string(std::string_view value);
  /// The name of an enumerator: a string in JSON, bare in the debug form.
  void symbol(std::string_view name);

  void begin_array();
  void end_array();

  /// Only the debug form shows the type's name. Each member is a key() followed by one value.
  void begin_object(std::string_view type_name = {});
  void key(std::string_view name);
  void end_object();

  /// One alternative around one value: {"name":value} in JSON, name(value) in the debug form.
  void begin_variant(std::string_view name);
  void end_variant();

 private:
  void start_value(std::string_view text);
  void open(std::string_view text);
  void close(std::string_view text);
  template <class Float>
  void floating(Float value);

  std::string out_;
  Style style_;
  bool needs_comma_ = false;
  std::optional<std::string> failure_;
};

}  // namespace velmora::json
