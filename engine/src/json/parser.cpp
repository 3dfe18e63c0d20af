/*
 * Parses JSON text into a tree of values, each with its line and column. RapidJSON drives the
 * handler methods: scalars and containers are attached to the innermost open container, or become
 * the root if none is open. The position counter advances along with the stream and is shared by
 * values and error messages. A parser serves one text, since its stream, root and counters are
 * never reset.
 */
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "base/utf8.h"
#include "json/value.h"

namespace velmora::json {

/// Builds a Value from RapidJSON's events. The capitalised methods are its handler interface.
class Parser : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Parser> {
 public:
  explicit Parser(std::string_view text) : text_(text), stream_(text.data(), text.size()) {}

  Result<Value> run() {
    // Checked before parsing, so the events carry valid UTF-8. The first bad byte follows the
    // valid prefix, hence the + 1.
    if (const size_t valid = valid_utf8_prefix(text_); valid < text_.size()) return error("invalid UTF-8", valid + 1);

    // Numbers stay as their digits, so the codecs can convert them to the exact target type.
    // Stopping after the first value leaves the rest of the text to the check below.
    constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseStopWhenDoneFlag;
    const rapidjson::ParseResult parsed = rapidjson::Reader().Parse<kFlags>(stream_, *this);
    if (parsed.IsError()) return syntax_error(parsed);

    const size_t rest = text_.find_first_not_of(" \t\r\n", stream_.Tell());
    if (rest != text_.npos) return error("trailing characters", rest + 1);
    return std::move(root_);
  }

  bool Null() { return leaf(Value::Kind::Null, {}); }
  bool Bool(bool truth) { return leaf(Value::Kind::Bool, truth ? "true" : "false"); }
  bool RawNumber(const char* digits, size_t size, bool) { return leaf(Value::Kind::Number, {digits, size}); }
  bool String(const char* bytes, size_t size, bool) { return leaf(Value::Kind::String, {bytes, size}); }
  bool StartObject() { return open(Value::Kind::Object); }
  bool StartArray() { return open(Value::Kind::Array); }
  bool EndObject(size_t) { return close(); }
  bool EndArray(size_t) { return close(); }

  // Held until the member's value arrives, when add() takes it. Repeated keys are not merged here:
  // each becomes an item of its own.
  bool Key(const char* bytes, size_t size, bool) {
    key_.assign(bytes, size);
    return true;
  }

 private:
  static constexpr size_t kMaxDepth = 127;

  bool leaf(Value::Kind kind, std::string_view text) {
    Value& value = add(kind);
    value.text_ = text;
    locate(value, stream_.Tell());
    return true;
  }

  bool open(Value::Kind kind) {
    // With 127 containers open, the next one is refused. Returning false makes RapidJSON stop with
    // a termination error.
    if (open_.size() == kMaxDepth) return false;
    open_.push_back(&add(kind));
    return true;
  }

  // A container gets its position only here, so it points at the closing bracket.
  bool close() {
    locate(*open_.back(), stream_.Tell());
    open_.pop_back();
    return true;
  }

  // Only the innermost open container grows, so the pointers to the outer ones stay valid.
  Value& add(Value::Kind kind) {
    Value& value = open_.empty() ? root_ : open_.back()->items_.emplace_back();
    value.kind_ = kind;
    // Taking the key also clears it, so the elements of an array do not inherit the key of the
    // array itself.
    value.key_ = std::exchange(key_, {});
    return value;
  }

  /// Gives the value the position of the last of the first `consumed` bytes.
  void locate(Value& value, size_t consumed) {
    for (; counted_ < std::min(consumed, text_.size()); ++counted_) {
      if (text_[counted_] != '\n') continue;
      ++line_;
      line_start_ = counted_ + 1;
    }
    value.line_ = line_;
    value.column_ = counted_ - line_start_;
  }

  std::unexpected<Error> error(std::string_view message, size_t consumed) {
    Value position;
    locate(position, consumed);
    return position.error(message);
  }

  std::unexpected<Error> syntax_error(const rapidjson::ParseResult& failure) {
    // Only open() returns false, so termination means too much nesting. The offset already counts
    // the opening bracket and needs no + 1, unlike the zero-based offset of a syntax error below.
    if (failure.Code() == rapidjson::kParseErrorTermination) return error("recursion limit exceeded", failure.Offset());
    if (failure.Offset() >= text_.size()) return error("EOF while parsing a value", text_.size());
    std::string_view message = rapidjson::GetParseError_En(failure.Code());
    if (message.ends_with('.')) message.remove_suffix(1);
    return error(message, failure.Offset() + 1);
  }

  std::string_view text_;
  rapidjson::MemoryStream stream_;
  Value root_;
  // The path from the root to the innermost open container, pointing into the tree under root_.
  std::vector<Value*> open_;
  std::string key_;
  size_t counted_ = 0;
  size_t line_ = 1;
  size_t line_start_ = 0;
};

Result<Value> parse(std::string_view text) { return Parser(text).run(); }

}  // namespace velmora::json
