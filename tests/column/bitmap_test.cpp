/*
 * Compares whole-bitmap operations with the same work done bit by bit on a string of zeros and
 * ones. Slices are cut at every offset from 0 to 200 and at lengths around the 64-bit word size,
 * and bits_of turns each result back into text.
 */
#include "column/bitmap.h"

#include <random>

#include "support/matchers.h"

namespace velmora::test {
namespace {

/// One character per bit, after checking that the count and the indexes agree with the bits.
std::string bits_of(const Bitmap& bitmap) {
  std::string bits;
  std::vector<uint32_t> set;
  for (uint32_t i = 0; i < bitmap.len(); ++i) {
    bits += bitmap[i] ? '1' : '0';
    if (bitmap[i]) set.push_back(i);
  }
  EXPECT_EQ(bitmap.set_bits(), set.size());
  EXPECT_TRUE(std::ranges::equal(bitmap.set_indexes(), set));
  return bits;
}

TEST(Bitmap, WordOperationsAgreeWithSingleBitsAtEveryOffset) {
  std::mt19937 random(3);
  // The last 150 bits stay set, so the slices cover mixed bits as well as a long constant run.
  std::string model(400, '1');
  for (size_t i = 0; i < 250; ++i) model[i] = random() % 2 == 0 ? '0' : '1';
  const Bitmap whole = Bitmap::from_predicate(model.size(), [&](size_t i) { return model[i] == '1'; });

  for (size_t offset = 0; offset <= 200; ++offset) {
    for (const size_t length : {0, 1, 63, 64, 65, 128, 200}) {
      // Slicing twice checks that offsets add up: offset 5 is reached as 2 and then 3.
      const Bitmap a = whole.slice(offset / 2, length + offset - offset / 2).slice(offset - offset / 2, length);
      // The second operand moves the opposite way, so the two rarely share an alignment; its
      // furthest end is bit 400.
      const Bitmap b = whole.slice(200 - offset, length);
      const auto expected = [&](auto combine) {
        std::string bits;
        for (size_t i = 0; i < length; ++i) bits += combine(a[i], b[i]) ? '1' : '0';
        return bits;
      };
      ASSERT_EQ(bits_of(a), model.substr(offset, length));
      ASSERT_EQ(bits_of(a & b), expected(std::logical_and{}));
      ASSERT_EQ(bits_of(a | b), expected(std::logical_or{}));
      ASSERT_EQ(bits_of(a ^ b), expected(std::not_equal_to{}));
      // For single bits, greater holds only for 1 and 0, which is a and not b.
      ASSERT_EQ(bits_of(and_not(a, b)), expected(std::greater{}));
      ASSERT_EQ(bits_of(~a), expected([](bool bit, bool) { return !bit; }));
      ASSERT_EQ(bits_of(*copy_bitmap(a)), bits_of(a));

      MutableBitmap grown = Bitmap(a).into_mut();
      grown.push(false);
      grown.extend(b);
      grown.extend_constant(offset, true);
      ASSERT_EQ(bits_of(grown.freeze()), bits_of(a) + "0" + bits_of(b) + std::string(offset, '1'));
    }
  }
  // Slices of this bitmap were made mutable and appended to, which must not have written into the
  // shared bits.
  EXPECT_EQ(bits_of(whole), model);
}

}  // namespace
}  // namespace velmora::test
