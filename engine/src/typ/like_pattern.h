// A LIKE pattern prepared for matching many texts under one collation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "typ/collation.h"

namespace velmora {

/// '%' matches any run of characters, '_' any one, and a backslash makes the next one literal. Where each byte of the
/// text is a character, the pattern is matched here; other text goes to `Collation::like`. Immutable once built.
class LikePattern {
 public:
  LikePattern(const Collation& collation, std::string_view pattern);

  bool matches(std::string_view text) const;

 private:
  /// Which texts can be matched byte by byte.
  enum class Reach : uint8_t { kNone, kAscii, kAll };

  /// A cheap test for one place of a stretch: a byte that matches there equals `bits` once `ignored` is set in it.
  struct Probe {
    size_t place = 0;
    uint64_t ignored = ~uint64_t{0};
    uint64_t bits = ~uint64_t{0};
  };

  /// What stands between two '%': one byte class, or `kAnyByte`, for each place.
  struct Stretch {
    std::vector<uint16_t> classes;
    std::array<Probe, 2> probes;
  };

  static constexpr uint16_t kAnyByte = 256;
  static constexpr uint16_t kNotInPattern = 257;

  Reach reach() const;
  void parse();
  uint16_t class_of(char literal);
  Probe probe(const Stretch& stretch, size_t place) const;
  bool matches_bytes(std::string_view text) const;
  bool matches_at(const Stretch& stretch, const char* text) const;
  size_t find(const Stretch& stretch, std::string_view text) const;

  const Collation* collation_;
  std::string pattern_;
  Reach reach_;
  /// Bytes that match one another share a class, named after one of them.
  std::array<uint16_t, 256> classes_;
  /// The first is anchored at the start of the text and the last at its end; either may be empty.
  std::vector<Stretch> stretches_;
};

}  // namespace velmora
