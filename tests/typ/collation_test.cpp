/*
 * Compares the collation code with the character set library, which serves as the reference for
 * ordering, equality, search and LIKE. Small tables pin known answers, and generated texts, many
 * with broken bytes, are then run through both sides. Three derived forms are checked against the
 * order: equal, the image that stands for a text in equality tests, and the fixed-size prefix used
 * for sorting. Random texts come from a fixed seed, so a failure repeats on the next run.
 */
#include "typ/collation.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "typ/like_pattern.h"

namespace velmora {
namespace {

using namespace std::string_literals;
using Pieces = std::vector<std::string>;

// A comparison promises no more than the sign of its result, so results are reduced to -1, 0 or 1
// before they are compared.
int sign(int order) { return (order > 0) - (order < 0); }

// The lookup returns null for an unknown name and is dereferenced unchecked, so the name must
// exist.
const Collation& collation_named(std::string_view name) { return *Collation::get_collation(name); }

std::vector<std::string> all_names() {
  std::vector<std::string> names;
  // The list has no length; a null pointer ends it.
  for (const char* const* name = get_all_collations(); *name != nullptr; ++name) names.emplace_back(*name);
  return names;
}

/// Letters that tie, contract, expand or are ignored under some collation, and bytes that break some character set.
const Pieces kTextPieces = {"a",
                            "A",
                            "b",
                            "c",
                            "h",
                            "l",
                            "L",
                            "s",
                            "d",
                            "z",
                            "e",
                            " ",
                            " ",
                            "  ",
                            "\t",
                            "\x01",
                            "\0"s,
                            "_",
                            "~",
                            "é",
                            "ß",
                            "ä",
                            "·",
                            "\u00A0",
                            "\u0301",
                            "\u030A",
                            "\u030C",
                            "中",
                            "\U0001F600",
                            "\xE4",
                            "\xFF",
                            "\xC3",
                            "\xB1",
                            "\xB0\xA1",
                            "\xA4\xA2",
                            "abcdefgh",
                            "abcdefgl",
                            "€",
                            "Z",
                            "0",
                            "\x80",
                            "\xBF",
                            "\xC0\x80",
                            "\xE2\x82",
                            "\xED\xA0\x80",
                            "\xF0\x9F",
                            "\xF4\x90\x80\x80",
                            "\xE0\x9F\xBF",
                            "\xE0\x9F\xBF\x80",
                            "\xE0\x90\x80\x80",
                            "\xF0\x90\x80\x80",
                            "\xF0\x80\x80\x80"};

// Joins randomly chosen pieces into texts. Each object starts from the same seed, so every
// collation sees the same sequence of choices.
class RandomText {
 public:
  RandomText(const Collation& collation, Pieces pieces) : pieces_(std::move(pieces)) {
    // Where a character takes at least two bytes, a lone byte would be an incomplete character. A
    // zero byte in front makes "a" into 00 61, while longer pieces are left as they are.
    if (collation.traits().min_char_bytes == 1) return;
    for (std::string& piece : pieces_) {
      if (piece.size() == 1) piece.insert(0, 1, '\0');
    }
  }

  std::string text(size_t max_pieces) {
    std::string text;
    // The limit counts pieces, not bytes, and zero pieces are possible, so empty texts occur too.
    for (size_t count = random_() % (max_pieces + 1); count > 0; --count) text += pieces_[random_() % pieces_.size()];
    return text;
  }

 private:
  Pieces pieces_;
  std::mt19937 random_{7};
};

TEST(Collation, IsFoundByItsExactNameOrAnAlias) {
  const auto find = Collation::get_collation;
  for (const std::string& name : all_names()) EXPECT_NE(find(name), nullptr) << name;
  EXPECT_EQ(all_names().size(), 208);
  // Pointers are compared: an alias must lead to the very same object, not to an equal one. The
  // utf8mb3 prefix is accepted in capitals, whereas a full name in capitals is refused below.
  EXPECT_EQ(find("UTF8MB3_general_ci"), &collation_named("utf8_general_ci"));
  EXPECT_EQ(find("utf8mb4_no_0900_ai_ci"), &collation_named("utf8mb4_da_0900_ai_ci"));
  // The last name has a zero byte inside, so a lookup that treated it as a C string would wrongly
  // find "binary".
  for (const std::string& name :
       {""s, "UTF8MB4_0900_AI_CI"s, "utf8mb3_"s, "utf8mb4_nb_0900_ai_ci"s, "utf8mb4_nopad_bin"s, "binary\0x"s}) {
    EXPECT_EQ(find(name), nullptr) << name;
  }
  EXPECT_STREQ(get_default_collation_name("utf8mb4"), "utf8mb4_0900_ai_ci");
  EXPECT_STREQ(get_default_collation_name("utf8"), "utf8_general_ci");
  EXPECT_STREQ(get_default_collation_name("latin1"), "latin1_swedish_ci");
  EXPECT_EQ(get_default_collation_name("klingon"), nullptr);
}

TEST(Collation, OrdersKnownTexts) {
  // Collations that pad treat the shorter text as if spaces followed it: "a" equals "a  ", and "a"
  // with a tab sorts before "a" because a tab is less than a space. Those that do not pad put "a"
  // before "a ". The byte C3 stands in a literal of its own, since "0" directly behind it would be
  // read as part of the hex escape.
  const struct {
    const char *collation, *a, *b;
    int order;
  } cases[] = {
      {"binary", "a", "a ", -1},
      {"utf8mb4_bin", "a", "a  ", 0},
      {"utf8mb4_bin", "a\t", "a", -1},
      {"utf8mb4_0900_bin", "a", "a ", -1},
      {"utf8mb4_bin", "€Z",
       "\xC3"
       "0",
       -1},
      {"utf8mb4_0900_bin", "€Z",
       "\xC3"
       "0",
       -1},
      {"utf8_bin", "\xF0\x9F\x98\x80", "\xEF\xBF\xBF", 1},
      {"utf8mb4_general_ci", "É ", "e", 0},
      {"latin1_swedish_ci", "abc ", "ABC", 0},
      {"utf8mb4_0900_ai_ci", "Straße", "STRASSE", 0},
      {"utf8mb4_0900_ai_ci", "a ", "A", 1},
      {"utf8mb4_0900_ai_ci", "_", "1", -1},
      {"utf8mb4_0900_as_cs", "a", "A", -1},
      {"utf8mb4_0900_as_ci", "é", "E", 1},
      {"utf8mb4_cs_0900_ai_ci", "ch", "d", 1},
      {"utf8mb4_de_pb_0900_ai_ci", "ä", "ae", 0},
  };
  for (const auto& [name, a, b, order] : cases) {
    EXPECT_EQ(sign(collation_named(name).compare(a, b)), order) << name << " " << a << " " << b;
  }
}

/// Checks everything that is derived from a pair of texts against the library's comparison.
void check_against_library(const Collation& collation, const std::string& a, const std::string& b) {
  // The library's answer is taken first and everything below is measured against it. An ASSERT
  // leaves just this function, so callers have to look at HasFatalFailure themselves.
  const int library = sign(my_strnncoll(collation.charset(), a.data(), a.size(), b.data(), b.size()));
  const int order = sign(collation.compare(a, b));
  ASSERT_EQ(order, library);
  ASSERT_EQ(collation.equal(a, b), library == 0);

  // Each image has its own buffer, so making the second cannot overwrite the first before they are
  // compared.
  std::string buffers[2];
  ASSERT_EQ(collation.image(a, buffers[0]) == collation.image(b, buffers[1]), library == 0);

  for (const size_t size : {1, 3, 8, 40}) {
    std::vector<uint8_t> left(size), right(size);
    const bool left_is_whole = collation.sort_prefix(a, left), right_is_whole = collation.sort_prefix(b, right);
    const int prefix_order = sign(std::memcmp(left.data(), right.data(), size));
    // Prefixes that differ must already give the final order. Prefixes that tie settle something
    // only if both hold their whole text: two texts that part after the end of the prefix may tie
    // without being equal.
    if (prefix_order != 0 || (left_is_whole && right_is_whole)) ASSERT_EQ(prefix_order, order) << "prefix of " << size;
  }
}

TEST(Collation, ComparisonsImagesAndPrefixesAgreeWithTheLibrary) {
  for (const std::string& name : all_names()) {
    const Collation& collation = collation_named(name);
    RandomText random(collation, kTextPieces);
    for (const std::string& first : kTextPieces) {
      for (const std::string& second : kTextPieces) {
        // Different letters follow the two pieces, which shows whether a broken lead byte swallows
        // its neighbour. It also makes a piece paired with itself a useful case.
        check_against_library(collation, first + "x", second + "y");
        if (HasFatalFailure())
          FAIL() << name << " " << testing::PrintToString(first + "x") << " " << testing::PrintToString(second + "y");
      }
    }
    for (int round = 0; round < 2000; ++round) {
      // The shared stem moves the first difference away from the start. Every hundredth round
      // allows up to 800 pieces, which can go far beyond the longest prefix of 40 bytes.
      const std::string stem = random.text(round % 100 == 0 ? 800 : 2);
      const std::string a = stem + random.text(3), b = stem + random.text(3);
      check_against_library(collation, a, b);
      if (HasFatalFailure()) FAIL() << name << " " << testing::PrintToString(a) << " " << testing::PrintToString(b);
    }
  }
}

/// Every text of up to `count` pieces.
std::vector<std::string> all_texts(const Pieces& pieces, size_t count) {
  std::vector<std::string> texts = {""};
  // The range from..to holds the texts made by the last pass, and each pass appends every piece to
  // each of them. The bound stays fixed while the vector grows. Pieces a and b with count 2 give
  // "", a, b, aa, ab, ba, bb.
  for (size_t from = 0, to = 1; count-- > 0; from = to, to = texts.size()) {
    for (size_t at = from; at < to; ++at) {
      for (const std::string& piece : pieces) texts.push_back(texts[at] + piece);
    }
  }
  return texts;
}

// Bytes in UTF-8 where the library reads otherwise than a strict decoder would: overlong forms, surrogates, codes
// past the last one, and a four-byte character led by 0xE0 in place of 0xF0, which equals the one with 0xF0.
TEST(Collation, SortsBrokenUtf8ByPrefixAsTheLibraryUnderBinaryCollations) {
  const Pieces pieces = {"a",    " ",    "\x80", "\x90", "\x9F",         "\xBF",         "\xE0",
                         "\xF0", "\xF4", "\xFF", "€",    "\xED\xA0\x80", "\xEE\x80\x80", "\xF4\x8F\xBF\xBF"};
  // Fourteen pieces give 1 + 14 + 196 + 2744 + 38416 = 41371 texts. That is too many to compare
  // every pair, so the texts are sorted and neighbours are compared.
  const std::vector<std::string> texts = all_texts(pieces, 4);
  for (const char* name : {"utf8mb4_bin", "utf8mb4_0900_bin", "utf8mb3_bin"}) {
    const Collation& collation = collation_named(name);
    const auto library = [&](const std::string& a, const std::string& b) {
      return sign(my_strnncoll(collation.charset(), a.data(), a.size(), b.data(), b.size()));
    };
    for (const size_t size : {1, 2, 3, 4, 5, 8, 13}) {
      std::vector<std::string> prefixes(texts.size(), std::string(size, '\0'));
      std::vector<bool> is_whole(texts.size());
      for (size_t i = 0; i < texts.size(); ++i) {
        // The prefix is written straight into the string, which already has its full size. Strings
        // compare their bytes as unsigned, so they order as memcmp would.
        is_whole[i] = collation.sort_prefix(texts[i], {reinterpret_cast<uint8_t*>(prefixes[i].data()), size});
      }
      // As a sort orders them: by prefix, and by the whole texts where prefixes tie.
      std::vector<size_t> order(texts.size());
      std::iota(order.begin(), order.end(), 0);
      std::ranges::sort(order, [&](size_t a, size_t b) {
        const int by_prefix = prefixes[a].compare(prefixes[b]);
        return by_prefix != 0 ? by_prefix < 0 : collation.compare(texts[a], texts[b]) < 0;
      });
      std::string images[2];
      for (size_t i = 0; i + 1 < order.size(); ++i) {
        const std::string &a = texts[order[i]], &b = texts[order[i + 1]];
        // A lambda, because the message is built only when an assertion fails and would be costly
        // for every pair.
        const auto pair = [&] {
          return fmt::format("{} {}: {} then {}", name, size, testing::PrintToString(a), testing::PrintToString(b));
        };
        // The sort relied on prefixes first, so a prefix that contradicts the library would leave
        // some pair of neighbours in the wrong order. Equal neighbours are allowed.
        ASSERT_LE(library(a, b), 0) << pair();
        const bool equal = library(a, b) == 0;
        // Two whole prefixes must tie exactly when the texts are equal; if either one was cut
        // short, a tie says nothing.
        if (is_whole[order[i]] && is_whole[order[i + 1]])
          ASSERT_EQ(prefixes[order[i]] == prefixes[order[i + 1]], equal) << pair();
        ASSERT_EQ(collation.equal(a, b), equal) << pair();
        ASSERT_EQ(collation.image(a, images[0]) == collation.image(b, images[1]), equal) << pair();
      }
    }
  }
}

TEST(Collation, SubstringSearchFollowsTheCollation) {
  // The two spellings differ in case alone, so the search must succeed under the collations that
  // ignore case and fail under binary.
  const std::string_view text = "a Needle in it", needle = "needle";
  for (const auto& [name, is_found] :
       {std::pair{"latin1_swedish_ci", true}, {"utf8mb4_general_ci", true}, {"binary", false}}) {
    CHARSET_INFO* charset = collation_named(name).charset();
    EXPECT_EQ(my_strstr(charset, text.data(), text.size(), needle.data(), needle.size()) > 0, is_found) << name;
    EXPECT_EQ(my_strstr_nth(charset, text.data(), text.size(), needle.data(), needle.size(), 99) > 0, is_found) << name;
  }
}

TEST(LikePattern, AgreesWithTheLibrary) {
  const Pieces letters = {"a", "A", "b",  "e",    "é",         " ", "\x01", "\x02",
                          "_", "%", "\\", "abAB", "xxxxxxxxx", "€", "\xAC"};
  // The percent sign stands here four times among 16 entries, so that patterns often have several
  // wildcards to share a text among.
  const Pieces wildcards = {"a", "B", "e", "é", " ", "\x01", "_", "%", "%", "%", "%", "\\", "\\%", "ab", "€", "\xAC"};
  for (const char* name : {"binary", "latin1_swedish_ci", "latin1_german2_ci", "utf8mb4_bin", "utf8mb4_0900_bin",
                           "utf8mb4_general_ci", "utf8mb4_0900_ai_ci", "utf8mb4_0900_as_cs", "gbk_chinese_ci"}) {
    const Collation& collation = collation_named(name);
    RandomText texts(collation, letters), patterns(collation, wildcards);
    for (int round = 0; round < 600; ++round) {
      const std::string pattern = patterns.text(5);
      // The pattern is prepared once and then matched against 40 texts, so state left over from
      // one match would show in the next.
      const LikePattern prepared(collation, pattern);
      // Repeating a leading wildcard changes nothing, but makes the pattern too deep for the library's recursion.
      const std::string deep = pattern.starts_with('%') ? std::string(40, '%') + pattern : pattern;
      for (int row = 0; row < 40; ++row) {
        // The limit runs from 0 to 9 pieces, so every tenth row matches the empty text.
        const std::string text = texts.text(row % 10);
        // The library reports a match as 0. It is given the original pattern, and its answer must
        // hold for the deep one as well.
        const bool expected = my_library_wildcmp(collation.charset(), text.data(), text.data() + text.size(),
                                                 pattern.data(), pattern.data() + pattern.size(), '\\', '_', '%') == 0;
        ASSERT_EQ(prepared.matches(text), expected) << name << " '" << text << "' like '" << pattern << "'";
        ASSERT_EQ(collation.like(text, deep), expected) << name << " '" << text << "' like '" << deep << "'";
      }
    }
  }
}

TEST(LikePattern, FindsNoBrokenByteInsideACharacter) {
  for (const char* name : {"utf8mb4_bin", "utf8mb4_0900_bin", "utf8mb3_bin"}) {
    const Collation& collation = collation_named(name);
    // The euro sign is the bytes E2 82 AC, and the patterns ask for one of them alone. A plain
    // byte search would find it inside the character, so the prepared matcher is held to the
    // answer of like.
    for (const auto& [text, pattern] :
         {std::pair{"€", "%\xAC"}, {"€", "%\x82%"}, {"a€", "a\xE2%"}, {"\xE0\x90\x80\x80", "%\x90%"}}) {
      EXPECT_EQ(LikePattern(collation, pattern).matches(text), collation.like(text, pattern)) << name << " " << pattern;
    }
  }
}

TEST(LikePattern, SurvivesAHundredThousandWildcards) {
  std::string text, pattern;
  // The text becomes 100,000 times "xé" and the pattern as many times "é%". A matcher that
  // recursed for each wildcard would go 100,000 levels deep.
  for (int i = 0; i < 100'000; ++i) {
    text += "xé";
    pattern += "é%";
  }
  for (const char* name : {"binary", "utf8mb4_general_ci", "utf8mb4_0900_ai_ci"}) {
    const Collation& collation = collation_named(name);
    // With a leading x each é finds its partner and the percent signs take up the x between them.
    // Without it the text starts with the wrong letter. With "%é" in front the pattern asks for
    // 100,001 é, one more than there are.
    EXPECT_TRUE(LikePattern(collation, "x" + pattern).matches(text)) << name;
    EXPECT_FALSE(LikePattern(collation, pattern).matches(text)) << name;
    EXPECT_FALSE(LikePattern(collation, "%é" + pattern).matches(text)) << name;
  }
  // Where a broken byte stops the collation's own matcher, it tries every way to share the text among the wildcards.
  std::string wildcards;
  for (int i = 0; i < 12; ++i) wildcards += "%a";
  for (const char* name : {"utf8mb4_general_ci", "utf8mb4_0900_ai_ci"}) {
    // The text has no b, so it cannot match, yet 12 of its 60 letters can be chosen in more than a
    // trillion ways. Trying them all would keep the test from ever finishing in practice.
    EXPECT_FALSE(collation_named(name).like(std::string(60, 'a') + "\xFF", wildcards + "%b")) << name;
  }
}

}  // namespace
}  // namespace velmora
