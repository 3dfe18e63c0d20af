/*
 * Matches LIKE patterns byte by byte where that agrees with the collation, and asks the
 * collation's library otherwise. The constructor decides how far the byte method reaches, then
 * parses the pattern into stretches separated by '%' and sorts bytes into classes that match the
 * same literal. The first stretch is anchored at the start of a text and the last at its end;
 * those between are searched from left to right. Probes on two literals of a stretch narrow down
 * that search, and each candidate is then compared in full.
 */
#include "typ/like_pattern.h"

#include <algorithm>
#include <bit>
#include <span>

#include "base/utf8.h"
#include "typ/ascii.h"

namespace velmora {

// `reach()` reads `collation_` and `pattern_`, so both must be declared before `reach_`.
LikePattern::LikePattern(const Collation& collation, std::string_view pattern)
    : collation_(&collation), pattern_(pattern), reach_(reach()) {
  classes_.fill(kNotInPattern);
  if (reach_ == Reach::kNone) return;
  parse();
  const auto is_literal = [](uint16_t byte_class) { return byte_class != kAnyByte; };
  for (Stretch& stretch : stretches_) {
    const auto& classes = stretch.classes;
    const auto first = std::ranges::find_if(classes, is_literal);
    if (first == classes.end()) continue;
    // `base()` points one past the element that a reverse iterator denotes, hence the step back.
    const auto last = std::find_if(classes.rbegin(), classes.rend(), is_literal).base() - 1;
    stretch.probes = {probe(stretch, first - classes.begin()), probe(stretch, last - classes.begin())};
  }
}

LikePattern::Reach LikePattern::reach() const {
  const CollationTraits& traits = collation_->traits();
  // No UTF-8 character occurs inside another, so only '_' needs to know where they begin. A byte that is no part of
  // a character may occur inside one.
  if (traits.max_char_bytes == 1 || (collation_->compares_bytes() && !pattern_.contains('_') && is_utf8(pattern_))) {
    return Reach::kAll;
  }
  // An ASCII pattern settles only half of the question: `matches` still tests each text.
  return traits.min_char_bytes == 1 && is_ascii(pattern_) ? Reach::kAscii : Reach::kNone;
}

void LikePattern::parse() {
  stretches_.emplace_back();
  for (size_t at = 0; at < pattern_.size(); ++at) {
    if (pattern_[at] == '%') {
      // A run of '%' counts as one, so no middle stretch is empty. The first '%' always opens a
      // stretch, because even an empty head must stay in front: "%a" gives an empty head and the
      // tail "a".
      if (stretches_.size() == 1 || !stretches_.back().classes.empty()) stretches_.emplace_back();
    } else if (pattern_[at] == '_') {
      stretches_.back().classes.push_back(kAnyByte);
    } else {
      // A backslash at the very end stands for itself.
      if (pattern_[at] == '\\' && at + 1 < pattern_.size()) ++at;
      stretches_.back().classes.push_back(class_of(pattern_[at]));
    }
  }
}

/// Asks the library which bytes match a literal, the first time that one of them is seen.
uint16_t LikePattern::class_of(char literal) {
  // The first literal seen names the class. If 'a' and 'A' match each other, "aA" puts both under
  // 'a'.
  const auto name = static_cast<uint8_t>(literal);
  if (classes_[name] != kNotInPattern) return classes_[name];
  classes_[name] = name;
  if (collation_->compares_bytes()) return name;
  // The backslash keeps a literal '%' or '_' from acting as a wildcard in the library call.
  const char escaped[] = {'\\', literal};
  for (int byte = 0; byte < (reach_ == Reach::kAll ? 256 : 128); ++byte) {
    const auto text = static_cast<char>(byte);
    if (collation_->like({&text, 1}, {escaped, 2})) classes_[byte] = name;
  }
  return name;
}

LikePattern::Probe LikePattern::probe(const Stretch& stretch, size_t place) const {
  const uint16_t name = stretch.classes[place];
  uint8_t ignored = 0;
  for (size_t byte = 0; byte < classes_.size(); ++byte) {
    // Collects the bits in which members differ from the name. For 'a' and 'A' that is 0x20; with
    // it set, both equal 0x61. Larger classes may let other bytes through, but no member is
    // missed.
    if (classes_[byte] == name) ignored |= static_cast<uint8_t>(byte ^ name);
  }
  return {place, repeated_byte(ignored), repeated_byte(static_cast<uint8_t>(name | ignored))};
}

bool LikePattern::matches(std::string_view text) const {
  if (reach_ == Reach::kAll || (reach_ == Reach::kAscii && is_ascii(text))) return matches_bytes(text);
  return collation_->like(text, pattern_);
}

bool LikePattern::matches_bytes(std::string_view text) const {
  const Stretch& head = stretches_.front();
  if (stretches_.size() == 1) return text.size() == head.classes.size() && matches_at(head, text.data());

  const Stretch& tail = stretches_.back();
  // The length test keeps head and tail from sharing bytes: "a%a" must not match "a".
  if (text.size() < head.classes.size() + tail.classes.size() || !matches_at(head, text.data())) return false;
  text.remove_prefix(head.classes.size());
  text.remove_suffix(tail.classes.size());
  if (!matches_at(tail, text.data() + text.size())) return false;

  // The leftmost match of each stretch leaves the most text for the rest.
  for (const Stretch& stretch : std::span(stretches_).subspan(1, stretches_.size() - 2)) {
    const size_t at = find(stretch, text);
    if (at == std::string_view::npos) return false;
    text.remove_prefix(at + stretch.classes.size());
  }
  return true;
}

// The caller must ensure that `text` has as many bytes as the stretch.
bool LikePattern::matches_at(const Stretch& stretch, const char* text) const {
  for (const uint16_t wanted : stretch.classes) {
    if (classes_[static_cast<uint8_t>(*text++)] != wanted && wanted != kAnyByte) return false;
  }
  return true;
}

size_t LikePattern::find(const Stretch& stretch, std::string_view text) const {
  if (text.size() < stretch.classes.size()) return std::string_view::npos;
  const size_t starts = text.size() - stretch.classes.size() + 1;
  if (starts < 8) {
    for (size_t at = 0; at < starts; ++at) {
      if (matches_at(stretch, text.data() + at)) return at;
    }
    return std::string_view::npos;
  }
  // Eight starts are probed at once; the last group overlaps the one before it.
  for (size_t next = 0; next < starts; next += 8) {
    // With 11 starts the groups begin at 0 and 3. Stepping back keeps each eight-byte load inside
    // the text, even at the last place of the stretch.
    const size_t group = std::min(next, starts - 8);
    uint64_t misses = 0;
    for (const Probe& probe : stretch.probes) {
      misses |= (load_text_word(text.data() + group + probe.place) | probe.ignored) ^ probe.bits;
    }
    // Marks every zero byte of `misses`, and now and then a neighbour.
    for (uint64_t hits = (misses - repeated_byte(1)) & ~misses & repeated_byte(0x80); hits != 0; hits &= hits - 1) {
      const size_t at = group + std::countr_zero(hits) / 8;
      if (matches_at(stretch, text.data() + at)) return at;
    }
  }
  return std::string_view::npos;
}

}  // namespace velmora
