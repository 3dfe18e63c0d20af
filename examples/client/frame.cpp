#include "frame.h"

#include <fmt/core.h>

#include <cstring>
#include <stdexcept>

#include "json.h"
#include "value_text.h"

namespace example {
namespace {

using Cells = std::vector<std::string>;

class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  std::string_view rest() const { return rest_; }

  std::string_view take(uint64_t count, size_t width = 1) {
    if (count > rest_.size() / width) throw std::runtime_error("a frame is cut short");
    const std::string_view taken = rest_.substr(0, count * width);
    rest_.remove_prefix(taken.size());
    return taken;
  }

  template <class T>
  T number() {
    T value;
    std::memcpy(&value, take(sizeof value).data(), sizeof value);
    return value;
  }

  /// A u64 count, and that many values.
  template <class T>
  std::vector<T> array() {
    Reader items(take(number<uint64_t>(), sizeof(T)));
    std::vector<T> values;
    while (!items.rest().empty()) values.push_back(items.number<T>());
    return values;
  }

  /// A u64 count, and that many bits, starting with the lowest bit of the first byte.
  std::vector<bool> bitmap() {
    const auto count = number<uint64_t>();
    const std::string_view bytes = take(count / 8 + (count % 8 != 0 ? 1 : 0));
    std::vector<bool> bits(count);
    for (size_t i = 0; i < count; ++i) bits[i] = (bytes[i / 8] >> (i % 8) & 1) != 0;
    return bits;
  }

 private:
  std::string_view rest_;
};

/// A cleared bit of the validity bitmap marks a NULL. A column without NULLs may have an empty bitmap.
Cells to_cells(const auto& values, const std::vector<bool>& validity, auto to_text) {
  if (!validity.empty() && validity.size() != values.size()) throw std::runtime_error("a bitmap has the wrong length");
  Cells cells;
  for (size_t row = 0; row < values.size(); ++row) {
    cells.push_back(validity.empty() || validity[row] ? std::string(to_text(values[row])) : "NULL");
  }
  return cells;
}

Cells read_booleans(Reader& in) {
  const std::vector<bool> validity = in.bitmap();
  return to_cells(in.bitmap(), validity, [](bool value) { return value ? "true" : "false"; });
}

template <class T>
Cells read_fixed_width(Reader& in, std::string (*to_text)(T) = [](T value) { return fmt::format("{}", value); }) {
  const std::vector<bool> validity = in.bitmap();
  return to_cells(in.array<T>(), validity, to_text);
}

/// Row i is the bytes from offset i up to offset i + 1. The first offset need not be 0, and the bitmap comes last.
Cells read_byte_strings(Reader& in, std::string (*to_text)(std::string_view)) {
  const std::vector<int32_t> offsets = in.array<int32_t>();
  const std::string_view bytes = in.take(in.number<uint64_t>());
  std::vector<std::string_view> values;
  for (size_t i = 1; i < offsets.size(); ++i) values.push_back(bytes.substr(0, offsets[i]).substr(offsets[i - 1]));
  return to_cells(values, in.bitmap(), to_text);
}

Column read_column(Reader& in) {
  switch (in.number<uint8_t>()) {
    case 1: return {"BOOL", read_booleans(in)};
    case 2: return {"INT2", read_fixed_width<int16_t>(in)};
    case 3: return {"INT4", read_fixed_width<int32_t>(in)};
    case 4: return {"INT8", read_fixed_width<int64_t>(in)};
    case 5: return {"FLOAT4", read_fixed_width<float>(in)};
    case 6: return {"FLOAT8", read_fixed_width<double>(in)};
    case 7: return {"DECIMAL", read_byte_strings(in, decimal_text)};
    case 8: return {"DATE", read_fixed_width(in, date_text)};
    case 9: return {"TIME", read_fixed_width(in, time_text)};
    case 10: return {"TIMESTAMP", read_fixed_width(in, timestamp_text)};
    case 11: return {"TIMESTAMPTZ", read_fixed_width(in, timestamp_text)};
    case 12: return {"INTERVAL", read_fixed_width(in, interval_text)};
    case 13: return {"BINARY", read_byte_strings(in, printable_text)};
    default: throw std::runtime_error("a column has an unknown type");
  }
}

/// A report is a line with a source location, the message, and a backtrace.
std::string panic_message(const std::string& report) {
  const size_t begin = report.find('\n') + 1;
  return report.substr(begin, report.find(", backtrace:", begin) - begin);
}

}  // namespace

std::vector<Column> decode_block(std::string_view frame) {
  Reader in(frame);
  if (in.number<uint8_t>() != 0) throw std::runtime_error("expected a data frame");
  in.number<uint64_t>();
  std::vector<Column> columns;
  for (auto count = in.number<uint64_t>(); count > 0; --count) {
    columns.push_back(read_column(in));
    if (columns.back().cells.size() != columns[0].cells.size()) throw std::runtime_error("columns differ in length");
  }
  return columns;
}

std::string decode_failure(std::string_view frame) {
  Reader in(frame);
  const bool is_json = in.number<uint8_t>() == 1;
  in.take(sizeof(uint64_t));  // the length is that of the rest, since a response holds one frame
  std::string text(in.rest());
  if (!is_json) return panic_message(text);

  // {"InternalErr":{"detail":...,"backtrace":...}}, {"Panic":{"message":...}}, {"TaskCancel":{}}, {"TaskTimeoutErr":{}}
  const Json error = parse_json(text);
  for (const Json& message :
       {member(member(error, "InternalErr"), "detail"), member(member(error, "Panic"), "message")}) {
    if (message.has_string_value()) return message.string_value();
  }
  return text;
}

}  // namespace example
