// Turns the values of one key column into 64-bit words that are equal exactly where the values are, so that a key of
// any types is a few words to hash and compare.
//
// Numbers, decimals at the column's first scale and texts of up to seven bytes are their own word. A small range of
// words is reserved for the rest: NULL, and the numbers of a dictionary that holds whatever does not fit. An interval
// takes two words.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "column/column.h"
#include "column/mutable_array.h"
#include "plan/aggregate/keys/hash_index.h"

namespace velmora {

/// When two values of a key column are the same. NULL equals NULL, and 0.0 equals -0.0.
struct KeyEquality {
  const Collation* collation = nullptr;
  bool nan_equals_nothing = false;  // otherwise a float NaN equals one with the same bits
};

/// Words are comparable only if they come from the same coder.
class KeyCoder {
 public:
  /// For columns of the type of `first`.
  KeyCoder(const Column& first, KeyEquality equality);

  size_t words_per_value() const { return type_ == ColumnType::INTERVAL ? 2 : 1; }

  /// Writes the first word of every row, and then the second ones if there are any.
  void encode(const Column& column, std::span<uint64_t> words);

 private:
  /// The word of a short text as it is spelled, and that of its image.
  struct ShortImage {
    uint64_t spelling = UINT64_MAX;
    uint64_t image = 0;
  };

  template <class T>
  void encode_values(const Array<T>& values, std::span<uint64_t> words);
  void encode_values(const Array<MonthDayNano>& intervals, std::span<uint64_t> words);
  void encode_values(const BinaryArray& texts, std::span<uint64_t> words);
  void encode_decimals(const Column& column, std::span<uint64_t> words);
  /// The word of a text's image if that is short; otherwise the image is deferred.
  std::optional<uint64_t> image_word(std::string_view text, size_t place);

  /// Leaves the word at `place` to the dictionary, which is asked once for the whole block.
  void defer(size_t place, std::string_view bytes);
  void defer_reserved(std::span<const uint64_t> words);
  void look_up_deferred(std::span<uint64_t> words);

  ColumnType type_;
  KeyEquality equality_;
  int scale_ = 0;
  uint32_t nans_ = 0;

  std::vector<ShortImage> recent_images_;
  std::string image_buffer_;

  MutableBuffer<size_t> deferred_places_;
  MutableBinaryArray deferred_;

  uint64_t seed_ = random_seed();
  HashIndex dictionary_{1};
  MutableBuffer<char> entries_;
  MutableBuffer<size_t> entry_offsets_{1, 0};
};

}  // namespace velmora
