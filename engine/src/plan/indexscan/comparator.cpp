/*
 * Orders pairs of scan key values, with one comparator for each family of types. A comparator is
 * looked up through the registry and may be read from JSON, where only the text comparator carries
 * a field of its own. `cmp` gives a negative, zero or positive number, and an internal error for
 * types outside its family.
 */
#include "plan/indexscan/comparator.h"

#include "plan/widen.h"
#include "typ/collation.h"
#include "typ/decimal/decimal.h"
#include "typ/temporal/date.h"

namespace velmora {
namespace {

using enum ColumnType;

template <class T>
int order_of(T a, T b) {
  if (a == b) return 0;
  return a < b ? -1 : 1;
}

// `Kind` is the deriving comparator, which supplies the type name for JSON and for the error text.
// `Widen` brings both operands to a common type and gives an empty result for a value it does not
// accept.
template <class Kind, auto Widen>
struct NumberComparator : json::WithFields<Kind, ScanKeyComparator> {
  static constexpr auto fields() { return std::tuple{}; }

  Result<int> cmp(const Value& a, const Value& b) const override {
    const auto left = Widen(a);
    const auto right = Widen(b);
    if (left && right) return order_of(*left, *right);
    // Names the first operand that could not be widened: `b` if `a` went through, otherwise `a`.
    return internal_error("Unexpected arguments for {}: Some({})", Kind::type_name, (left ? b : a).debug_string());
  }
};

struct IntegerComparator final : NumberComparator<IntegerComparator, widen_integer> {
  static constexpr std::string_view type_name = "IntegerComparator";
};

struct FloatComparator final : NumberComparator<FloatComparator, widen_float> {
  static constexpr std::string_view type_name = "FloatComparator";
};

class TextComparator final : public json::WithFields<TextComparator, ScanKeyComparator> {
 public:
  static constexpr std::string_view type_name = "TextComparator";
  // Only the name is stored; the pointer is found again by `after_read`.
  static constexpr auto fields() { return std::tuple{field("collation", &TextComparator::name_)}; }

  /// An unknown name is no fault as long as nothing is compared.
  Status after_read() {
    collation_ = Collation::get_collation(name_);
    return {};
  }

  Result<int> cmp(const Value& a, const Value& b) const override {
    // Reached when the name was not found, or when `after_read` has not run.
    if (collation_ == nullptr) return internal_error("Invalid collation {}", name_);
    if (a.type() == BINARY && b.type() == BINARY) return collation_->compare(a.unwrap_binary(), b.unwrap_binary());
    return internal_error("TextComparator arguments' type should be slice, but got type {} and {}", a.type(), b.type());
  }

 private:
  std::string name_;
  // Not owned. Null until `after_read` finds the collation.
  const Collation* collation_ = nullptr;
};

struct DecimalComparator final : json::WithFields<DecimalComparator, ScanKeyComparator> {
  static constexpr std::string_view type_name = "DecimalComparator";
  static constexpr auto fields() { return std::tuple{}; }

  Result<int> cmp(const Value& a, const Value& b) const override {
    if (a.type() != DECIMAL || b.type() != DECIMAL) {
      return internal_error("Unexpected argument for DecimalComparator: {} and {} ", a.debug_string(),
                            b.debug_string());
    }
    // NaN is above every number, as in the comparisons of expressions.
    return order_of(Decimal::from_value(a), Decimal::from_value(b));
  }
};

struct TemporalComparator final : json::WithFields<TemporalComparator, ScanKeyComparator> {
  static constexpr std::string_view type_name = "TemporalComparator";
  static constexpr auto fields() { return std::tuple{}; }

  Result<int> cmp(const Value& a, const Value& b) const override {
    const auto are = [&](ColumnType left, ColumnType right) { return a.type() == left && b.type() == right; };
    // Two dates compare by their native values, without conversion to microseconds.
    if (are(DATE, DATE)) return order_of(value_to_native<DATE>(a), value_to_native<DATE>(b));
    // The only mixed pair accepted is DATE with TIMESTAMP, in either order. TIME and TIMESTAMPTZ
    // compare with their own type alone, so a DATE beside a TIMESTAMPTZ is an error.
    if (are(TIME, TIME) || are(TIMESTAMP, TIMESTAMP) || are(TIMESTAMPTZ, TIMESTAMPTZ) || are(DATE, TIMESTAMP) ||
        are(TIMESTAMP, DATE)) {
      return order_of(micros_of(a), micros_of(b));
    }
    return internal_error("Unexpected arguments for TemporalComparator: {} and {}", a.debug_string(), b.debug_string());
  }

  // Expects one of the types that `cmp` has let through. A DATE is converted to a timestamp first,
  // so two neighbouring days lie 86,400,000,000 apart; the others already hold a 64-bit count.
  static int64_t micros_of(const Value& value) {
    if (value.type() == DATE) return Date{value_to_native<DATE>(value)}.to_timestamp().micros;
    return value.unwrap<int64_t>(value.type());
  }
};

}  // namespace

// The comparators are local to this source, so a new one can be reached from outside only once it
// is listed here.
json::Registry<ScanKeyComparator>& ScanKeyComparator::registry() {
  return json::fixed_registry<ScanKeyComparator, IntegerComparator, FloatComparator, TextComparator, DecimalComparator,
                              TemporalComparator>();
}

}  // namespace velmora
