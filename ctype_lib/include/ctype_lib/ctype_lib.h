// The collations that the engine and the host compare text under, behind a C boundary.
//
// A collation is an opaque record that lives as long as the process. Every entry may be called from any thread.
#pragma once

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

typedef const struct charset_info_st CHARSET_INFO;

/// What a caller may know about a record.
typedef struct CollationTraits {
  unsigned min_char_bytes;
  unsigned max_char_bytes;
  /// How many passes a comparison makes: letters, then accents, then case.
  unsigned levels;
  bool utf8;
  /// Trailing spaces do not count.
  bool pad_space;
  /// Characters are ordered by their codes.
  bool binary_order;
  /// Sort keys weigh broken byte sequences as comparison does. Where false, `my_strnxfrm` needs well-formed text.
  bool weighs_broken_text;
  /// Some pair of ASCII characters is weighed as a unit, like the Czech "ch".
  bool ascii_contractions;
} CollationTraits;

/// The collation of exactly that name, or null. "utf8mb3_" stands for "utf8_", and "utf8mb4_no_0900_" for
/// "utf8mb4_da_0900_".
CHARSET_INFO* get_collation_by_name(const char* name);

/// The names of all registered collations, ended by a null entry.
const char* const* get_all_collations(void);

/// The name of the collation that a character set such as "utf8mb4" implies, or null when none is registered.
const char* get_default_collation_name(const char* charset_name);

CollationTraits my_collation_traits(CHARSET_INFO* cs);

/// Negative, zero or positive as `a` sorts before, with or after `b`, under the collation's rule for trailing spaces.
int my_strnncoll(CHARSET_INFO* cs, const char* a, size_t a_length, const char* b, size_t b_length);

/// Flags of `my_strnxfrm`: which of the collation's levels the key covers.
enum { kAllLevels = 0, kFirstLevel = 1 };

/// Writes the sort key of at most `code_points` characters and returns its length. A key that does not fit is cut.
size_t my_strnxfrm(CHARSET_INFO* cs, unsigned char* dst, size_t dst_length, unsigned code_points, const char* src,
                   size_t src_length, unsigned flags);

/// The room that the sort key of a text of `length` bytes needs, if each of its characters has the greatest width.
size_t my_strnxfrmlen(CHARSET_INFO* cs, size_t length);

/// How many bytes at the start of the text are whole, valid characters.
size_t my_well_formed_length(CHARSET_INFO* cs, const char* text, size_t length);

/// LIKE: 0 when the text matches the pattern. Uses bounded stack, and time polynomial in the lengths, whatever the
/// pattern and text.
int my_wildcmp(CHARSET_INFO* cs, const char* text, const char* text_end, const char* pattern, const char* pattern_end,
               int escape, int any_one, int any_run);

/// LIKE by the collation's own matcher, which recurses once for each run of any-run wildcards and, where it reads text
/// as character codes, can take time exponential in their number on text with broken bytes. `my_wildcmp` gives the
/// same answers; this is for checking it.
int my_library_wildcmp(CHARSET_INFO* cs, const char* text, const char* text_end, const char* pattern,
                       const char* pattern_end, int escape, int any_one, int any_run);

/// Case mapping of a NUL-terminated text in place; returns its new length.
size_t my_caseup_str(CHARSET_INFO* cs, char* text);
size_t my_casedn_str(CHARSET_INFO* cs, char* text);

/// Case mapping into `dst`, which needs room for `src_length` times the multiplier; returns the length written.
size_t my_caseup(CHARSET_INFO* cs, const char* src, size_t src_length, char* dst, size_t dst_length);
size_t my_casedn(CHARSET_INFO* cs, const char* src, size_t src_length, char* dst, size_t dst_length);
unsigned char my_caseup_multiply(CHARSET_INFO* cs);
unsigned char my_casedn_multiply(CHARSET_INFO* cs);

/// Substring search: 0 when the needle is absent, else positive. `matches` is the number of match records to fill.
unsigned my_strstr(CHARSET_INFO* cs, const char* haystack, size_t haystack_length, const char* needle,
                   size_t needle_length);
unsigned my_strstr_nth(CHARSET_INFO* cs, const char* haystack, size_t haystack_length, const char* needle,
                       size_t needle_length, unsigned matches);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
