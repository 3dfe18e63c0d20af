/*
 * Checks that column hashes and byte images agree with equality of the rows. Instead of fixed hash
 * values, most comparisons go through groups, which reduces a list to the pattern of its equal
 * items, so hashes, images and row texts can be compared with each other. The last test looks at
 * how evenly hashes spread and how seeds and key order affect them.
 */
#include "column/column_hash.h"

#include "base/scope.h"
#include "column/random_columns.h"
#include "support/matchers.h"
#include "typ/collation.h"

namespace velmora::test {
namespace {

using namespace std::string_view_literals;
using testing::ElementsAre;

// Each key column is folded into the same running hashes, so the order of the keys counts. At
// least one key is needed, as the first gives the number of rows.
std::vector<uint64_t> hashes(const std::vector<Column>& keys, const Collation* collation = nullptr, uint64_t seed = 0) {
  MutableBuffer<uint64_t> result = initial_hashes(keys[0].len(), seed);
  for (const Column& key : keys) hash_column(key, collation, result.span());
  return {result.begin(), result.end()};
}

/// For each item, the position of the first one that equals it.
template <class List>
std::vector<size_t> groups(const List& items) {
  // For a, b, a this gives 0, 1, 0.
  std::vector<size_t> firsts;
  for (const auto& item : items) firsts.push_back(std::ranges::find(items, item) - items.begin());
  return firsts;
}

TEST(ColumnHash, HashesAndImagesGroupExactlyTheEqualRows) {
  RandomColumns random;
  RandomColumns::for_each_type([&](ColumnType type) {
    const Column column = random.column(type, 100);
    Scope scope;
    // Equality in both directions is required, so a collision between different rows fails too.
    ASSERT_EQ(groups(hashes({column})), groups(rows_of(column)));
    ASSERT_EQ(groups(column.into_bytes(scope, nullptr)), groups(rows_of(column)));
  });
}

TEST(ColumnHash, EqualValuesHashAlikeInAnyForm) {
  // Scale must not matter: -1.5 is stored below as -150 at scale 2. At scale 5 the last number
  // becomes -9223372036854775000, which only just fits 64 bits.
  const Column numbers = decimals({"0", "-1.5", "120000", "0.01", "-92233720368547.75", null});
  EXPECT_EQ(hashes({scaled_decimals(2, {0, -150, 12000000, 1, -9223372036854775, null})}), hashes({numbers}));
  EXPECT_EQ(hashes({Column(numbers.to_scaled()->rescale(5).value())}), hashes({numbers}));
  EXPECT_EQ(hashes({int2s({-1, 7, null})}), hashes({int8s({-1, 7, null})}));
  EXPECT_EQ(hashes({float4s({-0.0F, 1.5F})}), hashes({float8s({0.0, 1.5})}));
}

TEST(ColumnHash, TextFollowsItsCollation) {
  // The slice makes the rows start inside the buffer. The null is position 5 and forms its own
  // group under every collation.
  const Column text = texts({"skipped", "a", "A", "a ", "á", "", null, " "}).slice(1, 7);
  // The first two non-binary collations ignore trailing spaces, so "a " joins "a" and " " joins
  // the empty text; utf8mb4_0900_ai_ci keeps them apart but ignores case and accents.
  const std::pair<std::string_view, std::vector<size_t>> cases[] = {
      {"binary", {0, 1, 2, 3, 4, 5, 6}},
      {"utf8mb4_bin", {0, 1, 0, 3, 4, 5, 4}},
      {"utf8mb4_general_ci", {0, 0, 0, 0, 4, 5, 4}},
      {"utf8mb4_0900_ai_ci", {0, 0, 2, 0, 4, 5, 6}},
  };
  for (const auto& [name, expected] : cases) {
    const Collation* collation = Collation::get_collation(name);
    Scope scope;
    EXPECT_EQ(groups(text.into_bytes(scope, collation)), expected) << name;
    EXPECT_EQ(groups(hashes({text}, collation)), expected) << name;
    // Once the collation has been applied to the images, hashing them needs none.
    EXPECT_EQ(hashes({unwrap(key_images(text, collation))}), hashes({text}, collation)) << name;
  }
}

TEST(ColumnHash, ImagesAreTheStoredBytesButForNegativeZero) {
  Scope scope;
  const Collation* collation = Collation::get_collation("utf8mb4_general_ci");
  const auto images = [&](const Column& column) { return column.into_bytes(scope, collation); };
  EXPECT_THAT(images(bools({true, false, null})), ElementsAre("\1"sv, "\0"sv, null));
  EXPECT_THAT(images(dates({1})), ElementsAre("\1\0\0\0"sv));
  EXPECT_THAT(images(float4s({-0.0F, -2.0F})), ElementsAre("\0\0\0\0"sv, "\0\0\0\xc0"sv));
  // 970 at scale 1 is 97.0; the trailing zero is dropped and the remaining 97 is the byte of the
  // letter a.
  EXPECT_THAT(images(scaled_decimals(1, {970})), ElementsAre("\1\0\0\0a\0"sv));
}

TEST(ColumnHash, RegularKeysSpreadOverAnyBitsAndSeedsAreUnrelated) {
  for (const int shift : {0, 12, 32, 48}) {
    Cells<int64_t> keys;
    for (int64_t key = 0; key < 16384; ++key) keys.emplace_back(key << shift);
    const std::vector first = hashes({int8s(keys)});
    const std::vector second = hashes({int8s(keys)}, nullptr, 1);
    for (const int bit : {0, 30, 60}) {
      std::array<int, 256> counts{};
      // Four bits from each seed's hash select one of 256 cells. 16384 keys make 64 per cell on
      // average, and the bounds below leave room for chance.
      for (size_t i = 0; i < keys.size(); ++i) ++counts[(first[i] >> bit) % 16 * 16 + (second[i] >> bit) % 16];
      EXPECT_GT(std::ranges::min(counts), 32) << shift << " " << bit;
      EXPECT_LT(std::ranges::max(counts), 104) << shift << " " << bit;
    }
  }
  // The rows are (1, 2), (2, 1), (1, 1) and (2, 2): swapped keys must differ, and equal keys must
  // not cancel out.
  EXPECT_THAT(groups(hashes({int4s({1, 2, 1, 2}), int4s({2, 1, 1, 2})})), ElementsAre(0, 1, 2, 3));
}

}  // namespace
}  // namespace velmora::test
