/*
 * Turns one task output item into a tagged byte frame and back. Writing puts the variant's index
 * first and then the payload; reading takes that byte and picks the matching decoder. Errors and
 * panic texts share one length-prefixed text form, while data is a number followed by its block.
 */
#include "task/task_output.h"

#include <bit>

#include "base/panic.h"
#include "base/utf8.h"
#include "column/column_io.h"
#include "task/error_json.h"

namespace velmora {
namespace {

// Must list the variant's alternatives in their order, because the writer emits `index()` and
// never names these constants.
enum class FrameTag : uint8_t { Data, Error, Text };

Status write_text(std::string_view text, ByteSink& sink) {
  // `write_u64` is little-endian, so the swap makes the length big-endian: 3 goes out as seven
  // zero bytes, then 0x03.
  TRY(sink.write_u64(std::byteswap(uint64_t{text.size()})));
  return sink.write_all(std::as_bytes(std::span(text)));
}

Result<std::string> read_text(ByteSource& source) {
  const uint64_t length = std::byteswap(TRY(source.read_u64()));
  // The length comes from the input, so it is checked before a string of that size is allocated.
  TRY(source.require(length));
  std::string text(length, '\0');
  TRY(source.read_exact(std::as_writable_bytes(std::span(text))));
  return text;
}

}  // namespace

Result<DataItem> TaskOutput::into_data() && {
  if (auto* data = std::get_if<DataItem>(this)) return std::move(*data);
  if (auto* error = std::get_if<Error>(this)) return fail(std::move(*error));
  return fail(Error::panic(std::move(std::get<TextItem>(*this).text)));
}

Status TaskOutput::generic_write(std::string& frame) const {
  frame.push_back(static_cast<char>(index()));
  StringSink sink(frame);
  // The tag is already in `frame` here, so a failed conversion leaves it there.
  if (const auto* error = std::get_if<Error>(this)) return write_text(TRY(error_to_json(*error)), sink);
  if (const auto* text = std::get_if<TextItem>(this)) return write_text(text->text, sink);

  const auto& [value, block] = std::get<DataItem>(*this);
  frame.reserve(frame.size() + sizeof value + encoded_size(block));
  TRY(sink.write_u64(value));
  TRY(block.generic_write(sink));
  return {};
}

Result<TaskOutput> TaskOutput::generic_read(ByteSource& source) {
  FrameTag tag{};
  TRY(source.read_exact(std::as_writable_bytes(std::span(&tag, 1))));
  switch (tag) {
    case FrameTag::Data: {
      const uint64_t value = TRY(source.read_u64());
      std::optional<DataBlock> block = TRY(DataBlock::from_reader(source));
      check(block.has_value(), "a data frame has no block");
      return DataItem{value, *std::move(block)};
    }
    // A decoded Error is the item itself and counts as a successful read; only failing to read or
    // parse it fails the call.
    case FrameTag::Error: return TRY(error_from_json(TRY(read_text(source))));
    case FrameTag::Text: {
      std::string text = TRY(read_text(source));
      if (!is_utf8(text)) return internal_error("invalid utf-8 sequence from index {}", valid_utf8_prefix(text));
      return TextItem{std::move(text)};
    }
  }
  // Reached by a tag byte above 2, which the enum can hold though no case names it.
  panic_unreachable();
}

}  // namespace velmora
