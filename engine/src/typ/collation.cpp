// An image is the library's sort key without what comparison ignores. Two-byte weights are written in a shorter code
// that keeps their order: the k-th weight of an ASCII character becomes the byte 2k + 1, and a weight that falls
// before it the byte 2k followed by that weight. So ASCII text takes one byte and one table look-up per character.
#include "typ/collation.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include "typ/ascii.h"

namespace velmora {
namespace {

/// Precedes a byte that is no part of a character. Such bytes sort after all characters.
constexpr uint8_t kBrokenByte = 0xFF;
/// The most weights that leave `kBrokenByte` free as a code.
constexpr size_t kMaxCodedWeights = 127;

/// One step of the library's reading of UTF-8 text where it compares: a character, or one byte that is none.
struct Utf8Step {
  size_t length;
  bool is_character;
  /// A character of four bytes led by 0xE0 where its code calls for 0xF0. It equals the one with 0xF0, which its bytes
  /// do not show.
  bool has_short_lead;
};

constexpr uint8_t kShortLead = 0xE0;
constexpr uint8_t kFourByteLead = 0xF0;

/// Reads as the library's comparison does, which accepts surrogates, and a character of four bytes led by 0xE0 when
/// it is not one of three. A byte that ends no character is one step.
Utf8Step utf8_step(std::string_view text, size_t at, size_t max_char_bytes) {
  const auto byte = [&](size_t offset) { return static_cast<uint8_t>(text[at + offset]); };
  const auto continues = [&](size_t length) {
    if (at + length > text.size() || length > max_char_bytes) return false;
    for (size_t offset = 1; offset < length; ++offset) {
      if ((byte(offset) & 0xC0) != 0x80) return false;
    }
    return true;
  };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return {1, true, false};
  if (lead >= 0xC2 && lead < 0xE0 && continues(2)) return {2, true, false};
  if (lead >= 0xE0 && lead < 0xF0 && continues(3) && (lead != 0xE0 || byte(1) >= 0xA0)) return {3, true, false};
  if (continues(4) && ((lead == kShortLead && byte(1) >= 0x90) || (lead == kFourByteLead && byte(1) >= 0x90) ||
                       (lead > kFourByteLead && lead < 0xF4) || (lead == 0xF4 && byte(1) < 0x90))) {
    return {4, true, lead == kShortLead};
  }
  return {1, false, false};
}

/// The library's sort key of a text, on the stack unless it is long.
class SortKey {
 public:
  SortKey(CHARSET_INFO* charset, std::string_view text, unsigned levels = kAllLevels) {
    std::span<uint8_t> room = inline_;
    // The library cuts a key silently, and its own bound is up to 48 bytes per byte, so room is doubled on demand.
    while (true) {
      const size_t size = my_strnxfrm(charset, room.data(), room.size(), std::numeric_limits<unsigned>::max(),
                                      text.data(), text.size(), levels);
      bytes_ = {reinterpret_cast<const char*>(room.data()), size};
      if (size + kLongestWeight <= room.size()) return;
      const size_t larger = 2 * std::max(room.size(), text.size());
      heap_ = std::make_unique_for_overwrite<uint8_t[]>(larger);
      room = {heap_.get(), larger};
    }
  }

  std::string_view bytes() const { return bytes_; }

 private:
  static constexpr size_t kLongestWeight = 8;

  uint8_t inline_[1024];
  std::unique_ptr<uint8_t[]> heap_;
  std::string_view bytes_;
};

char16_t weight_at(const char* key) {
  return static_cast<char16_t>(static_cast<uint8_t>(key[0]) << 8 | static_cast<uint8_t>(key[1]));
}

std::span<uint8_t> bytes_of(std::string& buffer) { return {reinterpret_cast<uint8_t*>(buffer.data()), buffer.size()}; }

/// How the rest of the longer of two texts compares with the spaces that the shorter is padded with.
int compare_with_padding(std::string_view rest) {
  const size_t at = rest.find_first_not_of(' ');
  return at == std::string_view::npos ? 0 : static_cast<uint8_t>(rest[at]) - ' ';
}

}  // namespace

/// Writes as much of an image as fits, and counts all of it.
class Collation::ImageWriter {
 public:
  ImageWriter(const Collation& collation, std::span<uint8_t> out) : collation_(collation), out_(out) {}

  size_t write(std::string_view text, unsigned levels = kAllLevels) {
    std::string usual;
    if (!collation_.traits_.weighs_broken_text) {
      // The library's check of characters takes one with a short lead for broken bytes, which comparison does not.
      if (collation_.traits_.utf8) text = collation_.with_long_leads(text, usual);
      text = write_through_last_broken_byte(text);
    }
    const SortKey key(collation_.charset_, collation_.traits_.levels > 1 ? collation_.significant(text) : text, levels);
    std::string_view weights = key.bytes();
    const std::string& pad = collation_.pad_weight_;
    while (!pad.empty() && weights.ends_with(pad)) weights.remove_suffix(pad.size());
    put_weights(weights);
    return size_;
  }

 private:
  std::string_view write_through_last_broken_byte(std::string_view text) {
    while (true) {
      const size_t valid = my_well_formed_length(collation_.charset_, text.data(), text.size());
      if (valid == text.size()) return text;
      put_weights(SortKey(collation_.charset_, text.substr(0, valid)).bytes());
      put(kBrokenByte);
      put(text[valid]);
      text.remove_prefix(valid + 1);
    }
  }

  void put_weights(std::string_view weights) {
    const auto& coded = collation_.coded_weights_;
    if (coded.empty()) {
      for (const char byte : weights) put(byte);
      return;
    }
    for (size_t at = 0; at + 1 < weights.size(); at += 2) {
      const char16_t weight = weight_at(&weights[at]);
      const auto next = std::ranges::lower_bound(coded, weight);
      const bool has_code = next != coded.end() && *next == weight;
      put(2 * (next - coded.begin()) + has_code);
      if (has_code) continue;
      put(weights[at]);
      put(weights[at + 1]);
    }
  }

  void put(std::integral auto byte) {
    if (size_ < out_.size()) out_[size_] = static_cast<uint8_t>(byte);
    ++size_;
  }

  const Collation& collation_;
  std::span<uint8_t> out_;
  size_t size_ = 0;
};

const Collation* Collation::get_collation(std::string_view name) {
  static std::mutex mutex;
  static auto& collations = *new std::map<CHARSET_INFO*, const Collation*>;

  CHARSET_INFO* charset = name.contains('\0') ? nullptr : get_collation_by_name(std::string(name).c_str());
  if (charset == nullptr) return nullptr;
  const std::scoped_lock lock(mutex);
  const Collation*& collation = collations[charset];
  if (collation == nullptr) collation = new Collation(charset);
  return collation;
}

Collation::Collation(CHARSET_INFO* charset)
    : charset_(charset),
      traits_(my_collation_traits(charset)),
      compares_bytes_(traits_.binary_order && (traits_.max_char_bytes == 1 || traits_.utf8)) {
  if (compares_bytes_) {
    fill_ = traits_.pad_space ? ' ' : 0;
  } else if (traits_.levels == 1) {
    derive_codes();
  }
}

void Collation::derive_codes() {
  const auto key_of = [&](int byte) {
    std::string character(traits_.min_char_bytes, '\0');
    character.back() = static_cast<char>(byte);
    return std::string(SortKey(charset_, character).bytes());
  };
  const std::string space = key_of(' ');
  // NUL goes without a code, which keeps the number of coded weights within bounds.
  const int characters = traits_.max_char_bytes == 1 ? 256 : kMaxCodedWeights + 1;
  for (int byte = 1; space.size() == 2 && byte < characters; ++byte) {
    const std::string key = key_of(byte);
    if (key.size() == 2 && !coded_weights_.contains(weight_at(key.data()))) coded_weights_ += weight_at(key.data());
  }
  std::ranges::sort(coded_weights_);

  const auto code_of = [&](const std::string& key) -> uint8_t {
    if (key.size() != space.size()) return 0;
    return static_cast<uint8_t>(key.size() == 1 ? key[0] : 2 * coded_weights_.find(weight_at(key.data())) + 1);
  };
  if (traits_.pad_space) {
    pad_weight_ = space;
    fill_ = code_of(space);
  }
  if (traits_.min_char_bytes > 1 || traits_.ascii_contractions) return;
  for (int byte = 1; byte < characters; ++byte) codes_[byte] = code_of(key_of(byte));
}

int Collation::compare_bytes(std::string_view a, std::string_view b) const {
  const size_t shorter = std::min(a.size(), b.size());
  size_t common = 0;
  while (common + 8 <= shorter && load_text_word(a.data() + common) == load_text_word(b.data() + common)) common += 8;
  while (common < shorter && a[common] == b[common]) ++common;
  if (common == a.size() && common == b.size()) return 0;
  const int left = common < a.size() ? static_cast<uint8_t>(a[common]) : -1;
  const int right = common < b.size() ? static_cast<uint8_t>(b[common]) : -1;
  if (traits_.utf8 && !bytes_decide(a, b, common)) return compare_from_character(a, b, common);
  if (left >= 0 && right >= 0) return left - right;
  if (!traits_.pad_space) return left < 0 ? -1 : 1;
  return left < 0 ? -compare_with_padding(b.substr(common)) : compare_with_padding(a.substr(common));
}

size_t Collation::character_length(std::string_view text, size_t at) const {
  if (at >= text.size()) return 0;
  const Utf8Step step = utf8_step(text, at, traits_.max_char_bytes);
  return step.is_character && step.length > 1 && !step.has_short_lead ? step.length : 0;
}

bool Collation::bytes_decide(std::string_view a, std::string_view b, size_t common) const {
  // A byte that is no part of a character sorts after every character, so bytes decide only where an ASCII character
  // or the end meets a byte that starts a character, or where two well-formed characters differ.
  const int left = common < a.size() ? static_cast<uint8_t>(a[common]) : -1;
  const int right = common < b.size() ? static_cast<uint8_t>(b[common]) : -1;
  if ((left < 0x80 && !is_continuation(right)) || (right < 0x80 && !is_continuation(left))) return true;
  if (is_continuation(left) != is_continuation(right)) return false;
  size_t start = common;
  if (is_continuation(left)) {
    do {
      if (start == 0 || common - start == 3) return false;
      --start;
    } while (is_continuation(static_cast<uint8_t>(a[start])));
  }
  const size_t left_length = character_length(a, start);
  const size_t right_length = character_length(b, start);
  return left_length != 0 && right_length != 0 && start + left_length > common && start + right_length > common;
}

int Collation::compare_from_character(std::string_view a, std::string_view b, size_t common) const {
  // Before the first byte that starts a character, equal in both texts, the two split into the same characters.
  size_t start = common;
  while (start > 0 && (start == common || is_continuation(static_cast<uint8_t>(a[start])))) --start;
  return my_strnncoll(charset_, a.data() + start, a.size() - start, b.data() + start, b.size() - start);
}

int Collation::compare_weights(std::string_view a, std::string_view b) const {
  // Past its end a text reads as padding, or under NO PAD as less than any character.
  const int past_end = traits_.pad_space ? fill_ : -1;
  const auto code_at = [&](std::string_view text, size_t at) { return at < text.size() ? code(text[at]) : past_end; };
  // A character outside ASCII may join the one before it and change its weight.
  const auto stands_alone = [&](std::string_view text, size_t at) {
    return at + 1 >= text.size() || code(text[at + 1]) != 0;
  };

  if (code(' ') != 0) {
    const size_t longer = std::max(a.size(), b.size());
    size_t at = common_ascii_words(a, b);
    for (; at < longer; ++at) {
      const int left = code_at(a, at);
      const int right = code_at(b, at);
      if (left == 0 || right == 0) break;
      if (left == right) continue;
      if (stands_alone(a, at) && stands_alone(b, at)) return left - right;
      break;
    }
    if (at == longer) return 0;
  }
  return my_strnncoll(charset_, a.data(), a.size(), b.data(), b.size());
}

/// False when some byte has no code.
bool Collation::translate(std::string_view text, uint8_t* codes) const {
  uint8_t least = 1;
  for (const char byte : text) {
    *codes = code(byte);
    least = std::min(least, *codes++);
  }
  return least != 0 && code(' ') != 0;
}

std::string_view Collation::image(std::string_view text, std::string& buffer) const {
  if (compares_bytes_) return traits_.utf8 ? with_long_leads(significant(text), buffer) : significant(text);
  if (buffer.size() < text.size()) buffer.resize(text.size());
  size_t size = text.size();
  if (translate(text, bytes_of(buffer).data())) {
    while (traits_.pad_space && size > 0 && bytes_of(buffer)[size - 1] == fill_) --size;
  } else if (size = ImageWriter(*this, bytes_of(buffer)).write(text); size > buffer.size()) {
    buffer.resize(2 * size);
    ImageWriter(*this, bytes_of(buffer)).write(text);
  }
  return {buffer.data(), size};
}

bool Collation::sort_prefix(std::string_view text, std::span<uint8_t> prefix) const {
  if (traits_.levels > 1 && traits_.utf8) {
    // Nothing marks where one level's weights end in the key, so only the first level is sure to sort by bytes.
    const size_t size = ImageWriter(*this, prefix).write(text, kFirstLevel);
    std::ranges::fill(prefix.subspan(std::min(size, prefix.size())), 0);
    return false;
  }
  const std::string_view head = text.substr(0, prefix.size());
  size_t size = text.size();
  if (compares_bytes_ && traits_.utf8) {
    size = write_as_read(text, prefix);
  } else if (compares_bytes_) {
    std::ranges::copy(head, prefix.begin());
  } else if (!translate(head, prefix.data()) || (size > head.size() && code(text[head.size()]) == 0)) {
    size = ImageWriter(*this, prefix).write(text);
  }
  if (size > prefix.size()) return false;
  std::ranges::fill(prefix.subspan(size), fill_);
  // Under NO PAD, zeros at the end of an image could not be told from the filling.
  return fill_ != 0 || size == 0 || prefix[size - 1] != 0;
}

size_t Collation::write_as_read(std::string_view text, std::span<uint8_t> out) const {
  size_t size = 0, at = 0;
  const auto put = [&](uint8_t byte) {
    if (size < out.size()) out[size] = byte;
    ++size;
  };
  // Past the room only the length counts, and it is past the room whatever follows.
  while (at < text.size() && size <= out.size()) {
    const auto lead = static_cast<uint8_t>(text[at]);
    const Utf8Step step = lead < 0x80 ? Utf8Step{1, true, false} : utf8_step(text, at, traits_.max_char_bytes);
    if (!step.is_character) {
      // No character starts with this byte, so it follows every character, as comparison has it.
      put(kBrokenByte);
      put(lead);
    } else {
      put(step.has_short_lead ? kFourByteLead : lead);
      for (size_t offset = 1; offset < step.length; ++offset) put(static_cast<uint8_t>(text[at + offset]));
    }
    at += step.length;
  }
  return size + (text.size() - at);
}

std::string_view Collation::with_long_leads(std::string_view text, std::string& buffer) const {
  size_t at = text.find(static_cast<char>(kShortLead));
  while (at != std::string_view::npos && !utf8_step(text, at, traits_.max_char_bytes).has_short_lead) {
    at = text.find(static_cast<char>(kShortLead), at + 1);
  }
  if (at == std::string_view::npos) return text;
  buffer.assign(text);
  for (; at != std::string_view::npos; at = buffer.find(static_cast<char>(kShortLead), at + 1)) {
    if (utf8_step(buffer, at, traits_.max_char_bytes).has_short_lead) buffer[at] = static_cast<char>(kFourByteLead);
  }
  return buffer;
}

bool Collation::like(std::string_view text, std::string_view pattern) const {
  return my_wildcmp(charset_, text.data(), text.data() + text.size(), pattern.data(), pattern.data() + pattern.size(),
                    '\\', '_', '%') == 0;
}

}  // namespace velmora
