// The entry points that read a record or call straight into its handlers.
#include <algorithm>
#include <span>
#include <string_view>

#include "ctype_lib/ctype_lib.h"
#include "strings_library.h"

namespace {

const uchar* bytes(const char* text) { return reinterpret_cast<const uchar*>(text); }

// Only contractions at level 0 are looked at, and only the first two characters of each. Both must
// be below 0x80, so a pair with one accented letter does not count. A record without UCA data has
// no table to read and gives false.
bool has_ascii_contractions(CHARSET_INFO* cs) {
  if (cs->uca == nullptr) return false;
  const MY_CONTRACTIONS& contractions = cs->uca->level[0].contractions;
  return std::ranges::any_of(std::span(contractions.item, contractions.nitems),
                             [](const MY_CONTRACTION& unit) { return unit.ch[0] < 0x80 && unit.ch[1] < 0x80; });
}

}  // namespace

CollationTraits my_collation_traits(CHARSET_INFO* cs) {
  // The level count is the number of set bits in the mask, so 0b111 gives 3. The UTF-8 test goes
  // by prefix and so takes in utf8mb3 and utf8mb4 alike.
  return {.min_char_bytes = cs->mbminlen,
          .max_char_bytes = cs->mbmaxlen,
          .levels = static_cast<unsigned>(__builtin_popcount(cs->levels_for_order)),
          .utf8 = std::string_view(cs->cs_name.str).starts_with("utf8"),
          .pad_space = (cs->state & MY_CS_NOPAD) == 0,
          .binary_order = (cs->state & MY_CS_BINSORT) != 0,
          .weighs_broken_text = cs->mbmaxlen == 1 || cs->uca != nullptr,
          .ascii_contractions = has_ascii_contractions(cs)};
}

int my_strnncoll(CHARSET_INFO* cs, const char* a, size_t a_length, const char* b, size_t b_length) {
  // This is the handler that heeds the pad attribute, unlike plain strnncoll: under a PAD SPACE
  // collation, "a" equals "a" with trailing spaces.
  return cs->coll->strnncollsp(cs, bytes(a), a_length, bytes(b), b_length);
}

size_t my_strnxfrm(CHARSET_INFO* cs, unsigned char* dst, size_t dst_length, unsigned code_points, const char* src,
                   size_t src_length, unsigned flags) {
  // This collation compares characters by their codes, but its own sort key goes by stroke count.
  const auto strnxfrm = cs == &my_charset_big5_chinese_ci ? my_strnxfrm_mb : cs->coll->strnxfrm;
  // The choice above compares record addresses, so `cs` must be the library's own record; a copy
  // would get the key by stroke count.
  return strnxfrm(cs, dst, dst_length, code_points, bytes(src), src_length, flags);
}

size_t my_strnxfrmlen(CHARSET_INFO* cs, size_t length) { return cs->coll->strnxfrmlen(cs, length); }

size_t my_well_formed_length(CHARSET_INFO* cs, const char* text, size_t length) {
  MY_STRCOPY_STATUS status;
  // The byte length serves as the character limit too. A character takes at least one byte, so the
  // limit cannot cut the scan short; two good letters and then a broken byte give 2.
  cs->cset->well_formed_char_length(cs, text, text + length, length, &status);
  return static_cast<size_t>(status.m_source_end_pos - text);
}

size_t my_caseup_str(CHARSET_INFO* cs, char* text) { return cs->cset->caseup_str(cs, text); }

size_t my_casedn_str(CHARSET_INFO* cs, char* text) { return cs->cset->casedn_str(cs, text); }

size_t my_caseup(CHARSET_INFO* cs, const char* src, size_t src_length, char* dst, size_t dst_length) {
  return cs->cset->caseup(cs, src, src_length, dst, dst_length);
}

size_t my_casedn(CHARSET_INFO* cs, const char* src, size_t src_length, char* dst, size_t dst_length) {
  return cs->cset->casedn(cs, src, src_length, dst, dst_length);
}

unsigned char my_caseup_multiply(CHARSET_INFO* cs) { return static_cast<unsigned char>(cs->caseup_multiply()); }

unsigned char my_casedn_multiply(CHARSET_INFO* cs) { return static_cast<unsigned char>(cs->casedn_multiply()); }

unsigned my_strstr(CHARSET_INFO* cs, const char* haystack, size_t haystack_length, const char* needle,
                   size_t needle_length) {
  return my_strstr_nth(cs, haystack, haystack_length, needle, needle_length, 1);
}

unsigned my_strstr_nth(CHARSET_INFO* cs, const char* haystack, size_t haystack_length, const char* needle,
                       size_t needle_length, unsigned matches) {
  // No handler fills more than two records: what precedes the needle, and the needle.
  my_match_t records[2];
  // The cap keeps a handler from writing past `records`: a request for 5 becomes 2. The records
  // are dropped, and only the handler's return value goes back.
  return cs->coll->instr(cs, haystack, haystack_length, needle, needle_length, records, std::min(matches, 2U));
}
