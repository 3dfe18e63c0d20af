// LIKE with bounded stack. The library's matcher recurses once for each any-run wildcard that it passes, so a pattern
// with many of them is matched one stretch at a time.
#include <algorithm>

#include "ctype_lib/ctype_lib.h"
#include "strings_library.h"

namespace {

constexpr long kMaxRecursion = 32;

/// The part of a pattern before its next any-run wildcard. Each of its characters matches one character of text.
struct Stretch {
  const char* end;           ///< Where the wildcard begins.
  const char* wildcard_end;  ///< Equals `end` in the pattern's last stretch, which no wildcard follows.
  size_t characters;
};

class Matcher {
 public:
  Matcher(CHARSET_INFO* cs, const char* text_end, const char* pattern_end, int escape, int any_one, int any_run)
      : cs_(cs),
        text_end_(text_end),
        pattern_end_(pattern_end),
        escape_(escape),
        any_one_(any_one),
        any_run_(any_run) {}

  int by_library(const char* text, const char* pattern, const char* pattern_end) const {
    return cs_->wildcmp(text, text_end_, pattern, pattern_end, escape_, any_one_, any_run_);
  }

  /// Taking the leftmost match of each stretch leaves the most text for the rest, so nothing is ever retried.
  bool by_stretches(const char* text, const char* pattern) const {
    const char* wildcard = nullptr;
    for (Stretch stretch = stretch_at(pattern); stretch.end != pattern_end_; stretch = stretch_at(pattern)) {
      while (by_library(text, pattern, stretch.wildcard_end) != 0) {
        if (wildcard == nullptr || text == text_end_) return false;
        text = step(text, text_end_);
      }
      for (size_t i = 0; i < stretch.characters; ++i) text = step(text, text_end_);
      wildcard = stretch.end;
      pattern = stretch.wildcard_end;
    }
    return by_library(text, wildcard != nullptr ? wildcard : pattern, pattern_end_) == 0;
  }

 private:
  /// Past one character, or past one byte of a broken one.
  const char* step(const char* at, const char* end) const {
    return at == end ? end : at + std::max(cs_->charlen(at, end), 1);
  }

  /// Whether the bytes are the ASCII character `code`, which a wide character set writes after a zero byte.
  bool is(const char* begin, const char* end, int code) const {
    return end - begin == cs_->mbminlen && end[-1] == code && (cs_->mbminlen == 1 || *begin == 0);
  }

  Stretch stretch_at(const char* at) const {
    size_t characters = 0;
    for (; at != pattern_end_; ++characters) {
      const char* next = step(at, pattern_end_);
      if (is(at, next, any_run_)) return {at, next, characters};
      at = is(at, next, escape_) ? step(next, pattern_end_) : next;
    }
    return {at, at, characters};
  }

  CHARSET_INFO* cs_;
  const char* text_end_;
  const char* pattern_end_;
  int escape_;
  int any_one_;
  int any_run_;
};

}  // namespace

int my_wildcmp(CHARSET_INFO* cs, const char* text, const char* text_end, const char* pattern, const char* pattern_end,
               int escape, int any_one, int any_run) {
  const Matcher matcher(cs, text_end, pattern_end, escape, any_one, any_run);
  if (pattern_end - pattern <= kMaxRecursion || std::count(pattern, pattern_end, any_run) <= kMaxRecursion) {
    return matcher.by_library(text, pattern, pattern_end);
  }
  return matcher.by_stretches(text, pattern) ? 0 : 1;
}
