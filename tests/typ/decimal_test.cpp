/*
 * Tests decimal reading, printing, conversion, arithmetic and ordering. Tables pin known answers
 * and errors, and random operands are then checked against a model that holds each number as one
 * big integer with a fixed number of decimal places. Many checks compare the stored words and not
 * just the value, because equal numbers must have one canonical form. The fixture owns the scope
 * that is passed to each operation that makes a decimal.
 */
#include "typ/decimal/decimal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <limits>
#include <random>

#include "base/panic.h"
#include "typ/value.h"

namespace velmora {
namespace {

using boost::multiprecision::cpp_int;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;
using Operation = Result<Decimal> (*)(Decimal, Decimal, Scope&);

class DecimalTest : public testing::Test {
 protected:
  Decimal number(std::string_view text) { return unwrap(Decimal::from_str(scope, text)); }

  // Turns a value or an error into text, so that one table can list both kinds of outcome.
  static std::string shown(const Result<Decimal>& result) {
    return result ? result->to_char_vec() : result.error().text();
  }

  /// Sign, weight and digits.
  static std::vector<int16_t> words(Decimal decimal) {
    std::vector<int16_t> words(decimal.raw().size() / 2);
    // Copied and not cast, so the raw bytes need no particular alignment.
    std::memcpy(words.data(), decimal.raw().data(), decimal.raw().size());
    return words;
  }

  Scope scope;
};

TEST_F(DecimalTest, ReadsAndPrintsText) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "0"},
      {"-", "0"},
      {"+.", "0"},
      {"-0.000", "0"},
      {"00012.3400", "12.34"},
      {"-.5", "-0.5"},
      {"0.000000001", "0.000000001"},
      {"100000000.", "100000000"},
      {"nAN", "Nan"},
      {"1.2.3", "invalid input syntax for type decimal: 1.2.3"},
      {"1e5", "invalid input syntax for type decimal: 1e5"},
      {"-nan", "invalid input syntax for type decimal: -nan"},
      {std::string(131072, '9'), std::string(131072, '9')},
      {std::string(131073, '0'), "out of range integral type conversion attempted"},
      {"0." + std::string(131072, '0') + "1", "numeric value out of range"},
  };
  // The limit is on digits as written: 131072 nines are read, but one zero more than that is
  // refused although its value is 0.
  for (const auto& [text, expected] : cases) EXPECT_EQ(shown(Decimal::from_str(scope, text)), expected);
  // 12345.678 splits into 1, 2345 and 6780 with weight 1. In -0.00001 the first digit not zero is
  // 1000 at weight -2, which is 1000 * 10000^-2.
  EXPECT_THAT(words(number("12345.678")), ElementsAre(1, 1, 1, 2345, 6780));
  EXPECT_THAT(words(number("-0.00001")), ElementsAre(-1, -2, 1000));
}

TEST_F(DecimalTest, ConversionsGiveTheCanonicalForm) {
  using Words = std::vector<int32_t>;
  // Floats convert by their shortest digits, so 0.1F becomes 0.1 and not its longer binary value.
  // from_my_decimal takes groups of nine digits: the whole part {0, 12, 3} is 12000000003, and the
  // fraction {4, 560000000} is 000000004 followed by 560000000. 2 to the power 127 turns into the
  // smallest __int128.
  const std::pair<Result<Decimal>, std::string> cases[] = {
      {Decimal::from_i32(10000, scope), "10000"},
      {Decimal::from_i64(0, scope), "0"},
      {Decimal::from_i64(std::numeric_limits<int64_t>::min(), scope), "-9223372036854775808"},
      {into_decimal(std::numeric_limits<uint64_t>::max(), scope), "18446744073709551615"},
      {into_decimal(static_cast<__int128>(__uint128_t{1} << 127), scope), "-170141183460469231731687303715884105728"},
      {Decimal::from_f32(0.1F, scope), "0.1"},
      {Decimal::from_f64(-0.0, scope), "0"},
      {Decimal::from_f64(-1.5e-7, scope), "-0.00000015"},
      {Decimal::from_f64(1e23, scope), "1" + std::string(23, '0')},
      {Decimal::from_f64(5e-324, scope), "0." + std::string(323, '0') + "5"},
      {Decimal::from_f32(std::numeric_limits<float>::max(), scope), "34028235" + std::string(31, '0')},
      {Decimal::from_f32(std::numeric_limits<float>::quiet_NaN(), scope), "NaN"},
      {Decimal::from_my_decimal(false, Words{5}, Words{500'000'000}, scope), "5.5"},
      {Decimal::from_my_decimal(true, Words{0, 12, 3}, Words{4, 560'000'000}, scope), "-12000000003.00000000456"},
      {Decimal::from_my_decimal(true, {}, Words{0}, scope), "0"},
  };
  // Comparing words also catches leading or trailing zero digits, which a comparison of values
  // could miss.
  for (const auto& [result, expected] : cases) EXPECT_EQ(words(unwrap(result)), words(number(expected))) << expected;
  EXPECT_EQ(shown(Decimal::from_f64(-std::numeric_limits<double>::infinity(), scope)),
            "cannot convert infinity to numeric");
}

TEST_F(DecimalTest, RefusesValuesThatAreNoDecimals) {
  EXPECT_TRUE(Decimal::from_value(Decimal::nan().to_value()).is_nan());
  EXPECT_THAT([] { Decimal::from_value(Value::of<ColumnType::INT4>(5)); },
              ThrowsMessage<std::exception>(HasSubstr("cannot convert INT4(5) to decimal")));
  // Two bytes hold a sign but no weight, and five bytes are no whole number of words.
  EXPECT_ANY_THROW(Decimal::from_bytes("ab"));
  EXPECT_ANY_THROW(Decimal::from_bytes("abcde"));
  for (const Operation operation : {Decimal::add, Decimal::mul, Decimal::div}) {
    // As little-endian words these bytes are 1, 80 and 0: a number whose leading digit is zero,
    // which is not canonical. The length is given because the literal contains zero bytes. The
    // text below has 18 bytes, so an odd length does not give it away.
    EXPECT_ANY_THROW(operation(number("1"), Decimal::from_bytes({"\1\0\x50\0\0\0", 6}), scope));
    EXPECT_ANY_THROW(operation(number("1"), Decimal::from_bytes("this is no decimal"), scope));
  }
}

TEST_F(DecimalTest, ComputesKnownAnswers) {
  // With 131072 digits this is as long as a number may be, so doubling it or shifting it by one
  // place goes out of range.
  const std::string huge = "9" + std::string(131071, '0');
  // Results are rounded by a guard digit in base 10000: -2/3 ends in 67, while 131073 / 2097152
  // has a guard of exactly 5000 and stays at ...0312. NaN wins over a zero divisor and over a zero
  // factor.
  const struct {
    Operation operation;
    std::string a, b, expected;
  } cases[] = {
      {Decimal::div, "1", "3", "0.33333333333333333333"},
      {Decimal::div, "2", "-3", "-0.66666666666666666667"},
      {Decimal::div, "22", "7", "3.1428571428571429"},
      {Decimal::div, "1", "300000000000000000000", "0.0000000000000000000033333333333333333333"},
      {Decimal::div, "3029", "5668.038945825344", "0.53439999776835269579"},
      // The guard digit is exactly 5000.
      {Decimal::div, "131073", "2097152", "0.06250047683715820312"},
      {Decimal::div, "0." + std::string(1100, '9'), "0.0001", "10000"},
      {Decimal::div, "0", "0", "division by zero"},
      {Decimal::div, "NaN", "0", "Nan"},
      {Decimal::div, "5", "NaN", "Nan"},
      {Decimal::add, "NaN", "1", "Nan"},
      {Decimal::sub, "0", "NaN", "Nan"},
      {Decimal::mul, "0", "NaN", "Nan"},
      {Decimal::add, huge, huge, "numeric value out of range"},
      {Decimal::mul, huge, "10", "numeric value out of range"},
      {Decimal::div, huge, "0.1", "numeric value out of range"},
  };
  for (const auto& [operation, a, b, expected] : cases) {
    EXPECT_EQ(shown(operation(number(a), number(b), scope)), expected) << a.substr(0, 20) << " " << b.substr(0, 20);
  }
  // NaN is above every number and equal to itself, which keeps the order total for sorting.
  EXPECT_GT(Decimal::nan(), number(huge));
  EXPECT_EQ(Decimal::nan() <=> Decimal::nan(), std::strong_ordering::equal);
}

/// The model: every number is held as an integer multiple of 10^-kPlaces.
constexpr int kPlaces = 240;

// The exponent must not be negative, so the model can hold at most kPlaces decimal places.
cpp_int power_of_ten(int exponent) { return pow(cpp_int(10), exponent); }

cpp_int exact(Decimal decimal) {
  cpp_int digits = 0;
  for (int i = 0; i < decimal.digit_count(); ++i) digits = digits * 10000 + decimal.digit(i);
  // The digits of 12345.678 join to 123456780 with lowest weight -1, so the factor is 10^(240 -
  // 4), which gives 12345.678 * 10^240.
  return decimal.sign() * digits * power_of_ten(kPlaces + 4 * decimal.lowest_weight());
}

cpp_int model_quotient(Decimal a, Decimal b) {
  const int weight = a.weight() - b.weight();
  // The quotient loses a base-10000 place when the first digit of a is not above that of b, and
  // gets four more decimals for it. For 1/3 this is 16 - 4 * (0 - 1) = 20 decimals; for 22/7 it is
  // 16. The operands' own fractions can raise the scale further.
  const int rscale = std::max({16 - 4 * (weight - (a.digit(0) <= b.digit(0))), 4 * (a.digit_count() - a.weight() + 1),
                               4 * (b.digit_count() - b.weight() + 1), 0, -4 * weight});
  // Four extra decimals form the guard digit. What lies below it is cut off, and only a guard
  // above 5000 rounds up, so exactly 5000 rounds toward zero. Absolute values keep the rounding
  // the same for both signs.
  const cpp_int guarded = abs(exact(a)) * power_of_ten(rscale + 4) / abs(exact(b));
  return a.sign() * b.sign() * (guarded / 10000 + (guarded % 10000 > 5000 ? 1 : 0)) * power_of_ten(kPlaces - rscale);
}

/// Runs of zeros and nines provoke carries, borrows and wrong quotient estimates.
std::string random_number(std::mt19937& random) {
  const std::string_view alphabet = std::array{"0123456789", "09", "9999999990", "0000000015"}[random() % 4];
  const unsigned longest = random() % 2 == 0 ? 12 : 40;
  std::string text = random() % 2 == 0 ? "-." : "+.";
  // Inserting at index 1 puts the digits between the sign and the point. Either count may be zero,
  // so a bare "-." can occur, which reads as 0.
  for (unsigned count = random() % longest; count > 0; --count) text.insert(1, 1, alphabet[random() % alphabet.size()]);
  for (unsigned count = random() % longest; count > 0; --count) text += alphabet[random() % alphabet.size()];
  return text;
}

TEST_F(DecimalTest, AgreesWithBigIntegerArithmetic) {
  std::mt19937 random(11);
  const cpp_int one = power_of_ten(kPlaces);
  for (int round = 0; round < 20'000; ++round) {
    // The scope is emptied before the round's operands are made, because no decimal from an
    // earlier round is used again.
    scope.reset();
    // Every fiftieth round uses the same number twice, since random operands would hardly ever be
    // equal.
    const Decimal a = number(random_number(random)), b = round % 50 == 0 ? a : number(random_number(random));
    const cpp_int x = exact(a), y = exact(b);
    SCOPED_TRACE(a.to_char_vec() + " and " + b.to_char_vec());
    const auto expect = [&](Operation operation, const cpp_int& expected) {
      const Decimal result = unwrap(operation(a, b, scope));
      EXPECT_EQ(exact(result), expected);
      // Printing and reading back must give the same words, or the operation left a form that is
      // not canonical.
      EXPECT_EQ(words(result), words(number(result.to_char_vec()))) << "not canonical";
    };
    EXPECT_EQ(a <=> b, x.compare(y) <=> 0);
    expect(Decimal::add, x + y);
    expect(Decimal::sub, x - y);
    // Both factors carry the scale 10^240, so one is divided out. Fractions have at most 39
    // digits, so the division leaves no remainder.
    expect(Decimal::mul, x * y / one);
    // The model reads the first digit of both operands and divides by b, so zeros are left out.
    if (!a.is_zero() && !b.is_zero()) expect(Decimal::div, model_quotient(a, b));
    // EXPECT does not end the test; stopping here limits the output to the first pair that fails.
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace velmora
