// LIKE with bounded stack and time. The library's matcher recurses once for each run of any-run wildcards that it
// passes, so a pattern with many of them is matched one stretch at a time. Where the matcher reads text as character
// codes, a character that it cannot read ends the match there; it then tries every earlier way to split the text among
// the wildcards, which takes exponential time, so such text is cut before the matcher sees it.
#include <algorithm>
#include <array>
#include <cstring>

#include "ctype_lib/ctype_lib.h"
#include "strings_library.h"

namespace {

constexpr long kMaxRecursion = 32;

/// The part of a pattern before its next any-run wildcard. Each of its characters matches one character of text.
struct Stretch {
  const char* begin;
  const char* end;           ///< Where the wildcard begins.
  const char* wildcard_end;  ///< Equals `end` in the pattern's last stretch, which no wildcard follows.
  size_t characters;
};

/// Whether the collation's matcher reads text as character codes, and so stops at bytes that are no character. The
/// others compare bytes, and take a broken byte for a character of its own.
bool reads_codes(CHARSET_INFO* cs) {
  const auto wildcmp = cs->coll->wildcmp;
  return wildcmp != my_wildcmp_bin && wildcmp != my_wildcmp_8bit && wildcmp != my_wildcmp_mb &&
         wildcmp != my_wildcmp_mb_bin;
}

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

  /// Whether the library would recurse more than `kMaxRecursion` times: wildcards that follow one another count once.
  bool is_deep(const char* pattern) const {
    long runs = 0;
    for (Stretch stretch = stretch_at(pattern); stretch.end != pattern_end_; stretch = stretch_at(pattern)) {
      if (stretch.characters != 0 && ++runs > kMaxRecursion) return true;
      pattern = stretch.wildcard_end;
    }
    return false;
  }

  /// Whether the pattern ends in wildcards of which one is an any-run one. The library leaves the text unread that
  /// such an end would take.
  bool ends_with_any_run(const char* pattern) const {
    bool any_run = false;
    for (const char* at = pattern; at != pattern_end_;) {
      const char* next = step(at, pattern_end_);
      if (is(at, next, any_run_)) {
        any_run = true;
      } else if (!is(at, next, any_one_)) {
        any_run = false;
        if (is(at, next, escape_)) next = step(next, pattern_end_);
      }
      at = next;
    }
    return any_run;
  }

  /// Taking the leftmost match of each stretch leaves the most text for the rest, so nothing is ever retried. The
  /// library looks for the first character after a wildcard otherwise than for the others (a broken byte of the
  /// pattern may match the first byte of a character, but never where a wildcard is followed by it), so each place
  /// is tried as it would: that character alone after a wildcard, then the rest of the stretch.
  bool by_stretches(const char* text, const char* pattern) const {
    Stretch stretch = stretch_at(pattern);
    if (by_library(text, pattern, stretch.wildcard_end) != 0) return false;
    text = past(stretch.begin, stretch.end, text);
    const char* wildcard = stretch.end;
    for (stretch = stretch_at(stretch.wildcard_end); stretch.end != pattern_end_; stretch = stretch_at(pattern)) {
      // Wildcards for one character that follow an any-run one take the text at once, as the library's do.
      const char* at = stretch.begin;
      for (; at != stretch.end && is(at, step(at, pattern_end_), any_one_); at = step(at, pattern_end_)) {
        if (text == text_end_) return false;
        text = step(text, text_end_);
      }
      if (at != stretch.end) {
        const char* const first_end = literal_end(at);
        for (;; text = step(text, text_end_)) {
          if (text == text_end_) return false;
          const char* const next = step(text, text_end_);
          if (starts_after_wildcard(wildcard, at, first_end, text, next) &&
              by_library(next, first_end, stretch.wildcard_end) == 0) {
            break;
          }
        }
        text = past(first_end, stretch.end, step(text, text_end_));
      }
      wildcard = stretch.end;
      pattern = stretch.wildcard_end;
    }
    return by_library(text, wildcard, pattern_end_) == 0;
  }

 private:
  /// Past one character, or past one byte of a broken one.
  const char* step(const char* at, const char* end) const {
    return at == end ? end : at + std::max(cs_->charlen(at, end), 1);
  }

  /// Whether the bytes are the ASCII character `code`.
  bool is(const char* begin, const char* end, int code) const {
    if (cs_->mbminlen == 1) return end - begin == 1 && *begin == code;
    my_wc_t wc = 0;
    return cs_->cset->mb_wc(cs_, &wc, reinterpret_cast<const uchar*>(begin), reinterpret_cast<const uchar*>(end)) ==
               end - begin &&
           wc == static_cast<my_wc_t>(code);
  }

  /// The end of the pattern character that starts there, with the escape before it.
  const char* literal_end(const char* at) const {
    const char* next = step(at, pattern_end_);
    return is(at, next, escape_) && next != pattern_end_ ? step(next, pattern_end_) : next;
  }

  /// Whether the library, looking past a wildcard for the pattern's character [begin, end), takes the text's
  /// character [text, text_end) for it.
  bool starts_after_wildcard(const char* wildcard, const char* begin, const char* end, const char* text,
                             const char* text_end) const {
    const char* const wildcard_end = step(wildcard, pattern_end_);
    std::array<char, 32> probe;
    const size_t wildcard_size = wildcard_end - wildcard, size = wildcard_size + (end - begin);
    if (size > probe.size()) return false;
    std::memcpy(probe.data(), wildcard, wildcard_size);
    std::memcpy(probe.data() + wildcard_size, begin, end - begin);
    return cs_->wildcmp(text, text_end, probe.data(), probe.data() + size, escape_, any_one_, any_run_) == 0;
  }

  /// The text past a match of the pattern's characters [begin, end) that starts there. A broken byte of the pattern
  /// matches one byte of text; any other character, one character.
  const char* past(const char* begin, const char* end, const char* text) const {
    while (begin != end) {
      const char* character = begin;
      const char* next = step(begin, pattern_end_);
      if (is(begin, next, escape_) && next != pattern_end_) {
        character = next;
        next = step(next, pattern_end_);
      }
      text = cs_->charlen(character, pattern_end_) <= 0 ? std::min(text + 1, text_end_) : step(text, text_end_);
      begin = next;
    }
    return text;
  }

  Stretch stretch_at(const char* at) const {
    const char* const begin = at;
    size_t characters = 0;
    for (; at != pattern_end_; ++characters) {
      const char* next = step(at, pattern_end_);
      if (is(at, next, any_run_)) return {begin, at, next, characters};
      at = is(at, next, escape_) ? step(next, pattern_end_) : next;
    }
    return {begin, at, at, characters};
  }

  CHARSET_INFO* cs_;
  const char* text_end_;
  const char* pattern_end_;
  int escape_;
  int any_one_;
  int any_run_;
};

}  // namespace

int my_library_wildcmp(CHARSET_INFO* cs, const char* text, const char* text_end, const char* pattern,
                       const char* pattern_end, int escape, int any_one, int any_run) {
  return cs->coll->wildcmp(cs, text, text_end, pattern, pattern_end, escape, any_one, any_run);
}

int my_wildcmp(CHARSET_INFO* cs, const char* text, const char* text_end, const char* pattern, const char* pattern_end,
               int escape, int any_one, int any_run) {
  // A single run of wildcards is tried once at each place: no retries, whatever the text.
  if (pattern_end - pattern <= 1 || std::count(pattern, pattern_end, any_run) <= 1) {
    return my_library_wildcmp(cs, text, text_end, pattern, pattern_end, escape, any_one, any_run);
  }
  if (reads_codes(cs)) {
    MY_STRCOPY_STATUS status;
    cs->cset->well_formed_char_length(cs, text, text_end, text_end - text, &status);
    if (status.m_source_end_pos != text_end) {
      // Only a trailing wildcard leaves what follows unread.
      if (!Matcher(cs, text_end, pattern_end, escape, any_one, any_run).ends_with_any_run(pattern)) return 1;
      text_end = status.m_source_end_pos;
    }
  }
  const Matcher matcher(cs, text_end, pattern_end, escape, any_one, any_run);
  if (pattern_end - pattern <= kMaxRecursion || std::count(pattern, pattern_end, any_run) <= kMaxRecursion ||
      !matcher.is_deep(pattern)) {
    return matcher.by_library(text, pattern, pattern_end);
  }
  return matcher.by_stretches(text, pattern) ? 0 : 1;
}
