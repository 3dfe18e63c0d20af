/*
 * Appends nested values to one string, in JSON or debug style. Scalars go through start_value,
 * opening brackets and keys through open, closing brackets through close. These differ in how they
 * treat needs_comma_, the only record of where the writing stands, so pairing each begin with its
 * end is up to the caller.
 */
#include "json/writer.h"

#include <fmt/format.h>

#include <cmath>

#include "base/utf8.h"

namespace velmora::json {
namespace {

std::string quoted(std::string_view text) {
  // The two strings run in parallel: a newline is at index 4 here, and index 4 of kEscapes is the
  // letter n.
  constexpr std::string_view kSpecial = "\"\\\b\f\n\r\t";
  constexpr std::string_view kEscapes = "\"\\bfnrt";
  std::string out = "\"";
  for (const char c : to_utf8_lossy(text)) {
    if (const size_t special = kSpecial.find(c); special != kSpecial.npos) {
      out += {'\\', kEscapes[special]};
    } else if (static_cast<uint8_t>(c) < 0x20) {
      out += fmt::format("\\u{:04x}", static_cast<int>(c));
    } else {
      out += c;
    }
  }
  return out += '"';
}

/// Turns 1e+16 into 1e16, 1.5e-07 into 1.5e-7, and 5 into 5.0.
std::string tidy_float(std::string number) {
  const size_t mark = number.find('e');
  if (mark == number.npos) return number.contains('.') ? number : number + ".0";
  // stoi reads "+16" as 16 and "-07" as -7, which drops the plus sign and the padding.
  return fmt::format("{}e{}", number.substr(0, mark), std::stoi(number.substr(mark + 1)));
}

}  // namespace

Result<std::string> Writer::finish() && {
  if (failure_) return internal_error("{}", *failure_);
  return std::move(out_);
}

void Writer::fail(std::string_view message) {
  if (!failure_) failure_ = message;
}

void Writer::null() { start_value(is_debug() ? "None" : "null"); }
void Writer::boolean(bool value) { start_value(value ? "true" : "false"); }
void Writer::integer(__int128 value) { start_value(fmt::format("{}", value)); }
void Writer::number(float value) { floating(value); }
void Writer::number(double value) { floating(value); }
void Writer::string(std::string_view value) { start_value(quoted(value)); }
void Writer::symbol(std::string_view name) { is_debug() ? start_value(name) : string(name); }

void Writer::begin_array() { open("["); }
void Writer::end_array() { close("]"); }

void Writer::begin_object(std::string_view type_name) {
  open(is_debug() ? fmt::format("{}{}{{ ", type_name, type_name.empty() ? "" : " ") : "{");
}
// A key takes the comma that is due before its member and clears the flag, so the value follows it
// directly.
void Writer::key(std::string_view name) { open(is_debug() ? fmt::format("{}: ", name) : quoted(name) + ":"); }
void Writer::end_object() { close(is_debug() ? " }" : "}"); }

void Writer::begin_variant(std::string_view name) {
  open(is_debug() ? fmt::format("{}(", name) : "{" + quoted(name) + ":");
}
void Writer::end_variant() { close(is_debug() ? ")" : "}"); }

void Writer::start_value(std::string_view text) {
  if (needs_comma_) out_ += is_debug() ? ", " : ",";
  close(text);
}

void Writer::open(std::string_view text) {
  start_value(text);
  needs_comma_ = false;
}

// Nothing separates an end from what precedes it, but the next sibling needs a comma.
void Writer::close(std::string_view text) {
  out_ += text;
  needs_comma_ = true;
}

template <class Float>
void Writer::floating(Float value) {
  if (std::isfinite(value)) {
    start_value(tidy_float(fmt::format("{}", value)));
  } else if (is_debug()) {
    // NaN is tested first, since `value > 0` is false for it and would give "-inf".
    start_value(std::isnan(value) ? "NaN" : value > 0 ? "inf" : "-inf");
  } else {
    null();
  }
}

}  // namespace velmora::json
