/*
 * Builds the list that pairs each collation name offered to callers with the name that the strings
 * library has for the same rules. Many names are alike on both sides and are added as they are.
 * The Unicode ones are put together from a character set, a language and a strength, since there
 * the two spellings can differ. A last pass adds names from the library's own table of compiled
 * character sets.
 */
#include "collation_names.h"

#include <initializer_list>
#include <string_view>

#include "strings_library.h"

namespace velmora::ctype {
namespace {

using Names = std::vector<CollationName>;

constexpr const char* kLanguages[] = {"german2",    "icelandic", "latvian",  "romanian", "slovenian", "polish",
                                      "estonian",   "spanish",   "swedish",  "turkish",  "czech",     "danish",
                                      "lithuanian", "slovak",    "spanish2", "roman",    "persian",   "esperanto",
                                      "hungarian",  "croatian",  "sinhala"};

// One language's rules under two spellings: the code goes into the offered name, the language into
// the library's.
struct Tailoring {
  const char* code;
  const char* language;
};

// Not the same set as kLanguages: Vietnamese is here, while Persian and Sinhala are not. A
// language added to one list does not appear in the other's collations.
constexpr Tailoring kTailorings[] = {
    {"de_pb", "german2"}, {"is", "icelandic"}, {"lv", "latvian"},    {"ro", "romanian"}, {"sl", "slovenian"},
    {"pl", "polish"},     {"et", "estonian"},  {"es", "spanish"},    {"sv", "swedish"},  {"tr", "turkish"},
    {"cs", "czech"},      {"da", "danish"},    {"lt", "lithuanian"}, {"sk", "slovak"},   {"es_trad", "spanish2"},
    {"la", "roman"},      {"eo", "esperanto"}, {"hu", "hungarian"},  {"hr", "croatian"}, {"vi", "vietnamese"}};

// For collations whose offered name is also the library's.
void add(Names& names, std::initializer_list<const char*> spelled_alike) {
  for (const char* name : spelled_alike) names.push_back({name, name});
}

/// Adds a Unicode character set's `own` collations and those that all of them have.
void add_unicode(Names& names, const std::string& charset, const std::string& library_charset,
                 std::initializer_list<const char*> own) {
  // With "utf8", "utf8mb3" and the rules "general_ci", the pair is utf8_general_ci and
  // utf8mb3_general_ci.
  const auto add_one = [&](const std::string& rules, const std::string& library_rules) {
    names.push_back({charset + "_" + rules, library_charset + "_" + library_rules});
  };
  for (const char* rules : own) add_one(rules, rules);
  add_one("unicode_ci", "unicode_ci");
  for (const std::string language : kLanguages) {
    // The library's plain "croatian" follows later rules than the tables that carry this name.
    add_one(language + "_ci", language == "croatian" ? "croatian_mysql561_ci" : language + "_ci");
  }
  // These two stand apart from kLanguages: the first is no language, and add_unicode would have to
  // change if either were moved there.
  for (const char* rules : {"unicode_520_ci", "vietnamese_ci"}) add_one(rules, rules);
}

// Adds the collation without a language, then one for each tailoring, 21 in all. For "da" and
// "ai_ci" the pair is utf8mb4_da_0900_ai_ci and utf8mb4_uca1400_danish_nopad_ai_ci.
void add_0900(Names& names, const std::string& strength) {
  names.push_back({"utf8mb4_0900_" + strength, "utf8mb4_uca1400_nopad_" + strength});
  for (const auto [code, language] : kTailorings) {
    names.push_back({std::string("utf8mb4_") + code + "_0900_" + strength,
                     std::string("utf8mb4_uca1400_") + language + "_nopad_" + strength});
  }
}

void add_single_byte_table(Names& names) {
  // The table has no length; an entry without a collation name ends it.
  for (const auto* record = compiled_charsets; record->coll_name.str != nullptr; ++record) {
    if (!std::string_view(record->coll_name.str).contains("_nopad_")) add(names, {record->coll_name.str});
  }
}

}  // namespace

Names collation_names() {
  Names names;
  add(names, {"binary",          "latin1_swedish_ci", "latin1_bin",          "latin1_german2_ci",
              "big5_chinese_ci", "big5_bin",          "cp1250_czech_cs",     "cp932_japanese_ci",
              "cp932_bin",       "latin2_czech_cs",   "eucjpms_japanese_ci", "eucjpms_bin",
              "euckr_korean_ci", "euckr_bin",         "gb2312_chinese_ci",   "gb2312_bin",
              "gbk_chinese_ci",  "gbk_bin",           "sjis_japanese_ci",    "sjis_bin",
              "tis620_bin"});
  add_unicode(names, "ucs2", "ucs2", {"general_ci", "bin", "general_mysql500_ci"});
  add(names, {"ujis_japanese_ci", "ujis_bin"});
  add_unicode(names, "utf8", "utf8mb3", {"general_ci", "bin", "general_mysql500_ci"});
  // Added by hand because the library's name lacks the "uca1400" that add_0900 would put in.
  names.push_back({"utf8mb4_0900_bin", "utf8mb4_nopad_bin"});
  add_unicode(names, "utf8mb4", "utf8mb4", {"bin", "general_ci"});
  add_0900(names, "ai_ci");
  add_0900(names, "as_cs");
  // Also added by hand: add_0900 would bring in a variant for each of the 20 tailorings, and this
  // strength is offered only without a language.
  names.push_back({"utf8mb4_0900_as_ci", "utf8mb4_uca1400_nopad_as_ci"});
  add_single_byte_table(names);
  return names;
}

}  // namespace velmora::ctype
