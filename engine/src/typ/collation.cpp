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
    if (!collation_.traits_.weighs_broken_text) text = write_through_last_broken_byte(text);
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
  const auto byte = [&](size_t offset) { return static_cast<uint8_t>(text[at + offset]); };
  const uint8_t lead = byte(0);
  const size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
  if (length == 0 || length > traits_.max_char_bytes || at + length > text.size()) return 0;
  for (size_t offset = 1; offset < length; ++offset) {
    if (!is_continuation(byte(offset))) return 0;
  }
  // Longer forms of shorter codes, and codes past the last one.
  if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90))
    return 0;
  return length;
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
  if (compares_bytes_) return significant(text);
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
    size = write_broken_bytes_last(text, prefix);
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

size_t Collation::write_broken_bytes_last(std::string_view text, std::span<uint8_t> out) const {
  size_t size = 0;
  const auto put = [&](std::string_view bytes) {
    if (size < out.size()) std::ranges::copy(bytes.substr(0, out.size() - size), out.begin() + size);
    size += bytes.size();
  };
  while (size <= out.size()) {
    // Past the room only the length counts, and no character takes more than 4 bytes.
    const std::string_view window = text.substr(0, out.size() - size + 4);
    const size_t valid =
        is_ascii(window) ? window.size() : my_well_formed_length(charset_, window.data(), window.size());
    put(text.substr(0, valid));
    if (valid == window.size()) {
      size += text.size() - valid;
      break;
    }
    // No character starts with this byte, so it follows every character, as comparison has it.
    put(std::string_view("\xFF", 1));
    put(text.substr(valid, 1));
    text.remove_prefix(valid + 1);
  }
  return size;
}

bool Collation::like(std::string_view text, std::string_view pattern) const {
  return my_wildcmp(charset_, text.data(), text.data() + text.size(), pattern.data(), pattern.data() + pattern.size(),
                    '\\', '_', '%') == 0;
}

}  // namespace velmora
