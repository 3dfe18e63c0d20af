/*
 * Turns key columns into 64-bit row hashes and into images that compare byte for byte. Hashing
 * starts from initial_hashes and folds in one column per hash_column call: a value becomes a word
 * by a rule for its type, and mix_rows mixes that word with the hash the row has so far.
 * key_images rewrites only texts under a collation and negative zeros, and shares other columns.
 * into_bytes builds on it and hands out views into a column that the scope owns.
 */
#include "column/column_hash.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cmath>

#include "base/overloaded.h"
#include "base/panic.h"
#include "base/scope.h"
#include "column/mutable_array.h"
#include "typ/collation.h"
#include "typ/decimal/byte_form.h"

namespace velmora {
namespace {

/// 2^64 divided by the golden ratio.
constexpr uint64_t kSpread = 0x9e3779b97f4a7c15;
// Arbitrary words, far from the small numbers that real keys tend to be.
constexpr uint64_t kNullWord = 0xa54f'3c1e'77d2'9b63;
constexpr uint64_t kNanWord = 0xc8e1'52b7'0d94'6fa5;

/// One to one, so single keys of up to 64 bits never collide.
uint64_t mix(uint64_t word) {
  // XOR with a right shift and multiplication by an odd constant can both be undone modulo 2^64,
  // which is what makes this one to one. Zero maps to zero.
  word = (word ^ (word >> 32)) * kSpread;
  word = (word ^ (word >> 29)) * kSpread;
  return word ^ (word >> 32);
}

/// A number modulo the prime 2^61 - 1. Ten has an inverse there, so a decimal has one residue however it is written,
/// and a scaled integer gets it with one multiplication instead of a loop that strips its zeros.
class Residue {
 public:
  // 2^61 is 1 modulo the prime, so the high bits are simply added to the low ones: 2^61 + 4 gives
  // 4 + 1 = 5. The sum exceeds the prime by at most 7, so one subtraction is enough.
  constexpr explicit Residue(uint64_t number) : value_((number & kPrime) + (number >> kBits)) {
    if (value_ >= kPrime) value_ -= kPrime;
  }

  static constexpr Residue power_of_ten(int64_t exponent) {
    static_assert((9 * static_cast<unsigned __int128>(kPrime) + 1) % 10 == 0);
    // The inverse of ten: ten times it is 9 * kPrime + 1, which leaves the remainder 1.
    constexpr auto kTenth = static_cast<uint64_t>((9 * static_cast<unsigned __int128>(kPrime) + 1) / 10);
    Residue result(1);
    Residue base(exponent < 0 ? kTenth : 10);
    // Squares the base for each binary digit of the exponent: for 5, binary 101, the result takes
    // in base and base^4.
    for (auto rest = static_cast<uint64_t>(exponent < 0 ? -exponent : exponent); rest != 0; rest /= 2) {
      if (rest % 2 != 0) result = result * base;
      base = base * base;
    }
    return result;
  }

  constexpr Residue operator*(Residue other) const { return *this * other.value_; }
  /// `factor` is at most 2^63.
  constexpr Residue operator*(uint64_t factor) const {
    const auto product = static_cast<unsigned __int128>(value_) * factor;
    // The product stays below 2^124, so its high part is below 2^63 and the sum fits in 64 bits.
    return Residue((static_cast<uint64_t>(product) & kPrime) + static_cast<uint64_t>(product >> kBits));
  }
  constexpr Residue operator+(uint16_t digit) const { return Residue(value_ + digit); }

  /// The word that stands for a number with this magnitude.
  uint64_t with_sign(bool negative) const { return negative ? -value_ : value_; }

 private:
  static constexpr int kBits = 61;
  static constexpr uint64_t kPrime = (uint64_t{1} << kBits) - 1;

  // Stays below kPrime; the bounds of the products rest on that.
  uint64_t value_;
};

uint64_t bytes_word(std::string_view bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

uint64_t decimal_word(std::string_view bytes) {
  const DecimalBytes form(bytes);
  if (!form.has_valid_length()) return bytes_word(bytes);
  if (form.sign() == NUMERIC_NAN) return kNanWord;
  Residue digits(0);
  for (size_t i = 0; i < form.digit_count(); ++i) {
    digits = digits * kDecimalBase + static_cast<uint16_t>(form.digit(i));
  }
  // The place of the last digit. In base 10000 with 4 places, digits 12 and 5000 at weight 0 give
  // 120000 + 5000 = 125000 and last_weight -1, so 125000 * 10^-4 = 12.5, the same residue as an
  // unscaled 125 at scale 1.
  const int64_t last_weight = form.weight() + 1 - static_cast<int64_t>(form.digit_count());
  return (digits * Residue::power_of_ten(last_weight * kDecimalBasePlaces)).with_sign(form.sign() < 0);
}

// Integers widen with their sign, so -1 gives one word at any width; floats widen to double, and
// both zeros give 0.
constexpr Overloaded kPlainWord{
    [](std::integral auto number) { return static_cast<uint64_t>(number); },
    [](std::floating_point auto number) { return number == 0 ? 0 : std::bit_cast<uint64_t>(double{number}); },
    [](MonthDayNano interval) {
      const auto [months_and_days, nanoseconds] = std::bit_cast<std::array<uint64_t, 2>>(interval);
      // Mixing one half first keeps intervals whose halves are swapped from giving the same word.
      return mix(months_and_days) ^ nanoseconds;
    },
    [](std::string_view bytes) { return bytes_word(bytes); },
};

template <class T, class WordOf>
void mix_rows(const Array<T>& array, std::span<uint64_t> hashes, WordOf word_of) {
  const auto values = array.view();
  if (array.null_count() == 0) {
    // Baseline x86-64 has no 64-bit vector multiplication, and its emulation loses to the scalar one.
#pragma clang loop vectorize(disable)
    for (size_t row = 0; row < hashes.size(); ++row) hashes[row] = mix(hashes[row] ^ word_of(values[row]));
    return;
  }
  const Bitmap::View valid = array.validity()->view();
  for (size_t row = 0; row < hashes.size(); ++row) {
    // The slot of a NULL row may hold anything, so it does not enter the hash.
    hashes[row] = mix(hashes[row] ^ (valid[row] ? word_of(values[row]) : kNullWord));
  }
}

bool is_collated(const Column& column, const Collation* collation) {
  return collation != nullptr && column.atttype() == ColumnType::BINARY;
}

/// Text that takes less than this has images that fit in a column, however much its collation expands it.
constexpr size_t kTextThatSurelyFits = INT32_MAX / 256;

Result<BinaryArray> text_images(const BinaryArray& texts, const Collation& collation) {
  std::string buffer;
  const auto image_at = [&](size_t row) { return texts.is_valid(row) ? collation.image(texts[row], buffer) : ""; };
  size_t row = 0;
  if (collation.compares_bytes()) {
    // Such an image is mostly the text itself: the text less its padding, of which most texts have none, unless a
    // character is in a second form.
    const auto is_text = [&](size_t row) {
      if (!texts.is_valid(row)) return true;
      const std::string_view text = texts[row], image = collation.image(text, buffer);
      return image.data() == text.data() && image.size() == text.size();
    };
    while (row < texts.len() && is_text(row)) ++row;
    // No text differs from its image, so the input is shared instead of copied.
    if (row == texts.len()) return texts;
  } else if (texts.row_bytes().size() >= kTextThatSurelyFits) {
    // The images are sized before any is stored, because offsets are 32-bit. This computes every
    // image twice, which short inputs avoid.
    uint64_t total = 0;
    for (row = 0; row < texts.len(); ++row) total += image_at(row).size();
    if (total > INT32_MAX) return internal_error("the images of a block's texts take {} bytes", total);
  }
  MutableBinaryArray images;
  images.reserve(texts.len(), texts.row_bytes().size());
  for (row = 0; row < texts.len(); ++row) images.push(image_at(row));
  return images.freeze().with_validity(texts.validity());
}

template <std::floating_point T>
bool is_negative_zero(T number) {
  return number == 0 && std::signbit(number);
}

template <std::floating_point T>
Column without_negative_zeros(const Column& column) {
  const std::span<const T> numbers = column.as_primitive<T>().values();
  if (std::ranges::none_of(numbers, is_negative_zero<T>)) return column;
  MutableBuffer<T> images(numbers);
  std::ranges::replace_if(images, is_negative_zero<T>, T{0});
  return {column.atttype(), PrimitiveArray<T>(images.freeze(), column.validity())};
}

std::string_view image_in_place(const BooleanArray& array, size_t row) { return {array[row] ? "\1" : "", 1}; }
std::string_view image_in_place(const BinaryArray& array, size_t row) { return array[row]; }
template <class T>
std::string_view image_in_place(const PrimitiveArray<T>& array, size_t row) {
  return {reinterpret_cast<const char*>(array.view() + row), sizeof(T)};
}

}  // namespace

// mix(0) is 0, so without the added constant seed 0 would start at zero, and integer keys of 0
// would stay there.
MutableBuffer<uint64_t> initial_hashes(size_t rows, uint64_t seed) { return {rows, mix(seed + kSpread)}; }

void hash_column(const Column& column, const Collation* collation, std::span<uint64_t> hashes) {
  check(column.len() == hashes.size(), "a key column of {} rows cannot give {} hashes", column.len(), hashes.size());
  if (const ScaledDecimalArray* decimals = column.scaled()) {
    // The power of ten is the same for all rows and is computed once. Negating the bits instead of
    // the number also covers INT64_MIN, whose magnitude 2^63 is the largest factor Residue takes.
    mix_rows(decimals->unscaled(), hashes, [unit = Residue::power_of_ten(-decimals->scale())](int64_t unscaled) {
      const auto bits = static_cast<uint64_t>(unscaled);
      return (unit * (unscaled < 0 ? -bits : bits)).with_sign(unscaled < 0);
    });
  } else if (column.atttype() == ColumnType::DECIMAL) {
    mix_rows(column.as_binary(), hashes, decimal_word);
  } else if (is_collated(column, collation)) {
    std::string buffer;
    mix_rows(column.as_binary(), hashes,
             [&](std::string_view text) { return bytes_word(collation->image(text, buffer)); });
  } else {
    column.visit([&](const auto& array) { mix_rows(array, hashes, kPlainWord); });
  }
}

Result<Column> key_images(const Column& column, const Collation* collation) {
  if (is_collated(column, collation))
    return Column(ColumnType::BINARY, TRY(text_images(column.as_binary(), *collation)));
  if (column.atttype() == ColumnType::FLOAT4) return without_negative_zeros<float>(column);
  if (column.atttype() == ColumnType::FLOAT8) return without_negative_zeros<double>(column);
  return column;
}

std::vector<std::optional<std::string_view>> Column::into_bytes(Scope& scope, const Collation* collation) const {
  std::vector<std::optional<std::string_view>> images(len());
  Result<Column> column = key_images(*this, collation);
  if (!column) panic("{}", column.error().to_string());
  // The views point into the column, so it moves into the scope before any is taken. Entries of
  // NULL rows stay absent.
  scope.emplace<Column>(*std::move(column)).visit([&](const auto& array) {
    for (size_t row = 0; row < array.len(); ++row) {
      if (array.is_valid(row)) images[row] = image_in_place(array, row);
    }
  });
  return images;
}

}  // namespace velmora
