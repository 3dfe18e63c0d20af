/*
 * Each block takes the same path: encode writes the words that follow directly from the values,
 * sets aside by place whatever has none, resolves those in one dictionary lookup and fills in
 * NULLs last. A value is set aside when it is too long, does not fit the decimal scale or would
 * itself look like a reserved word. The dictionary, the scale and the NaN counter live as long as
 * the coder, which keeps words comparable from block to block.
 */
#include "plan/aggregate/keys/key_coder.h"

#include <cmath>

#include "base/panic.h"
#include "column/column_hash.h"
#include "typ/collation.h"
#include "typ/decimal/byte_form.h"

namespace velmora {
namespace {

// The reserved words begin with these 24 bits, as only unusual NaNs and integers near -3e15 do.
constexpr uint64_t kReserved = 0xfff5'a300'0000'0000;
constexpr uint64_t kNullWord = kReserved;
// The low 32 bits carry the entry or NaN number and the byte above them tells the kinds apart:
// entry 5 is 0xfff5a30100000005.
constexpr uint64_t kFirstEntryWord = kReserved | uint64_t{1} << 32;
constexpr uint64_t kFirstNanWord = kReserved | uint64_t{2} << 32;

constexpr bool is_reserved(uint64_t word) { return static_cast<uint32_t>(word >> 40) == kReserved >> 40; }

constexpr size_t kShortText = 7;
constexpr int kRecentImageBits = 9;

/// The text in the low bytes and its length in the top one. Eight bytes must be readable.
uint64_t short_text_word(const char* text, size_t size) {
  uint64_t bytes = 0;
  std::memcpy(&bytes, text, sizeof bytes);
  // The mask needs a size below eight, since a shift by 64 is undefined. On a little-endian
  // machine "ab" gives 0x0200000000006261. The length keeps "a" apart from "a" with a zero byte
  // after it, and a top byte of at most 7 never looks reserved.
  return (bytes & ((uint64_t{1} << 8 * size) - 1)) | uint64_t{size} << 56;
}

}  // namespace

KeyCoder::KeyCoder(const Column& first, KeyEquality equality) : type_(first.atttype()), equality_(equality) {
  if (type_ == ColumnType::DECIMAL) {
    if (const std::optional<ScaledDecimalArray> decimals = first.to_scaled()) scale_ = decimals->scale();
  } else if (type_ == ColumnType::BINARY && equality.collation != nullptr) {
    recent_images_.resize(1 << kRecentImageBits);
  }
}

void KeyCoder::encode(const Column& column, std::span<uint64_t> words) {
  check(column.atttype() == type_, "a key column changed its type from {} to {}", type_, column.atttype());
  if (type_ == ColumnType::DECIMAL) {
    encode_decimals(column, words);
  } else {
    column.visit([&](const auto& values) { encode_values(values, words); });
  }
  // Slots under NULLs are encoded like the others and may be deferred too, so the lookup has to
  // come before the NULL words or it would overwrite them.
  look_up_deferred(words);
  if (column.null_count() == 0) return;
  // An interval column of 3 rows has 6 words, so this runs for 0 and 3 and both words of a NULL
  // are set.
  for (size_t first = 0; first < words.size(); first += column.len()) {
    column.validity()->for_each_unset([&](size_t row) { words[first + row] = kNullWord; });
  }
}

template <class T>
void KeyCoder::encode_values(const Array<T>& values, std::span<uint64_t> words) {
  const auto view = values.view();
  if constexpr (std::floating_point<T>) {
    for (size_t row = 0; row < words.size(); ++row) {
      // The comparison is true for -0.0 as well, so both zeros get the word 0 although their bits
      // differ.
      words[row] = view[row] == 0 ? 0 : std::bit_cast<uint64_t>(double{view[row]});
    }
    if (!equality_.nan_equals_nothing) return defer_reserved(words);
    for (size_t row = 0; row < words.size(); ++row) {
      // A fresh number per NaN makes each one a new key. Words with the reserved prefix are NaNs
      // when read as doubles, so no other valid value is left to defer on this path.
      if (std::isnan(view[row]) && values.is_valid(row)) words[row] = kFirstNanWord + nans_++;
    }
  } else {
    for (size_t row = 0; row < words.size(); ++row) words[row] = static_cast<uint64_t>(view[row]);
    // Narrower integers cannot collide: a negative one is sign-extended, so its upper 32 bits are
    // all ones, and the others leave them zero.
    if constexpr (sizeof(T) == sizeof(uint64_t)) defer_reserved(words);
  }
}

void KeyCoder::encode_values(const Array<MonthDayNano>& intervals, std::span<uint64_t> words) {
  for (size_t row = 0; row < intervals.len(); ++row) {
    const auto [months_and_days, nanoseconds] = std::bit_cast<std::array<uint64_t, 2>>(intervals[row]);
    words[row] = months_and_days;
    words[intervals.len() + row] = nanoseconds;
  }
  defer_reserved(words);
}

void KeyCoder::encode_values(const BinaryArray& texts, std::span<uint64_t> words) {
  const BinaryArray::View view = texts.view();
  ShortImage* const recent_images = recent_images_.empty() ? nullptr : recent_images_.data();
  for (size_t row = 0; row < words.size(); ++row) {
    const std::string_view text = view[row];
    if (text.size() > kShortText) {
      // The 0 only fills the slot of a deferred text until the lookup. With a collation, a long
      // text can still have a short image and get its word here.
      words[row] = image_word(text, row).value_or(0);
      continue;
    }
    const uint64_t spelling = words[row] = short_text_word(text.data(), text.size());
    if (recent_images == nullptr) continue;
    // Short keys tend to be codes and flags with few values, so their images are remembered.
    ShortImage& recent = recent_images[spelling * 0x9e3779b97f4a7c15 >> (64 - kRecentImageBits)];
    // An unused slot has a spelling of all ones, which no short text has. If the image turns out
    // long, image_word has deferred the row and the slot keeps its old content; the word copied
    // below is then wrong until look_up_deferred replaces it.
    if (recent.spelling != spelling) [[unlikely]] {
      if (const std::optional<uint64_t> image = image_word(text, row)) recent = {spelling, *image};
    }
    words[row] = recent.image;
  }
}

std::optional<uint64_t> KeyCoder::image_word(std::string_view text, size_t place) {
  const std::string_view image = equality_.collation ? equality_.collation->image(text, image_buffer_) : text;
  if (image.size() > kShortText) {
    defer(place, image);
    return std::nullopt;
  }
  char padded[sizeof(uint64_t)] = {};
  // The copy runs before the call and returns the image's length. The padding supplies the eight
  // readable bytes that short_text_word loads.
  return short_text_word(padded, image.copy(padded, kShortText));
}

void KeyCoder::encode_decimals(const Column& column, std::span<uint64_t> words) {
  // The whole column is converted at once if it can be brought to the coder's scale; at scale 2,
  // 1.5 becomes 150. Otherwise each cell is decoded by itself, and only those that fail go to the
  // dictionary.
  if (const auto decimals = column.scaled() ? column.scaled()->rescale(scale_) : std::nullopt) {
    std::ranges::copy(decimals->unscaled().values(), words.begin());
    return defer_reserved(words);
  }
  const BinaryArray::View cells = column.as_binary().view();
  for (size_t row = 0; row < words.size(); ++row) {
    const std::optional<int64_t> unscaled = decode_scaled(cells[row], scale_);
    // The 0 is not a reserved word, so defer_reserved below does not defer the same place a second
    // time.
    words[row] = static_cast<uint64_t>(unscaled.value_or(0));
    if (!unscaled) defer(row, cells[row]);
  }
  defer_reserved(words);
}

void KeyCoder::defer(size_t place, std::string_view bytes) {
  deferred_places_.push(place);
  deferred_.push(bytes);
}

void KeyCoder::defer_reserved(std::span<const uint64_t> words) {
  uint32_t reserved = 0;
  // This pass only finds out whether there is a reserved word at all, so a block without one costs
  // a single scan with no early exit.
  for (const uint64_t word : words) reserved |= is_reserved(word) ? 1 : 0;
  for (size_t place = 0; reserved != 0 && place < words.size(); ++place) {
    // Five bytes tell reserved words apart, and no decimal's byte form has an odd length.
    if (is_reserved(words[place])) defer(place, {reinterpret_cast<const char*>(&words[place]), 5});
  }
}

void KeyCoder::look_up_deferred(std::span<uint64_t> words) {
  const size_t count = deferred_places_.size();
  if (count == 0) return;
  const Column deferred(ColumnType::BINARY, deferred_.freeze());
  MutableBuffer<uint64_t> hashes = initial_hashes(count, seed_);
  hash_column(deferred, nullptr, hashes.span());

  const BinaryArray::View values = deferred.as_binary().view();
  const auto equal = [&](size_t i, size_t entry) {
    // Entries lie end to end in one buffer, entry n between offsets n and n + 1, so add must
    // append the bytes before it records the new end.
    return values[i] == std::string_view(&entries_[entry_offsets_[entry]], &entries_[entry_offsets_[entry + 1]]);
  };
  const auto add = [&](size_t i) {
    entries_.extend(values[i]);
    entry_offsets_.push(entries_.size());
  };
  MutableBuffer<uint32_t> entries(count);
  dictionary_.resize_hashtable(count);
  dictionary_.find_or_add(hashes.span(), entries.data(), equal, add);

  // Entry numbers outlast the block, so a value deferred again later gets the same word.
  for (size_t i = 0; i < count; ++i) words[deferred_places_[i]] = kFirstEntryWord + entries[i];
  deferred_places_.truncate(0);
  deferred_.reserve(count, deferred.as_binary().bytes().size());
}

}  // namespace velmora
