/*
 * Compares the fixed-width operators and date_part with expected texts, in row mode and in block
 * mode. For each model from operator_models(), OperatorCheck computes the sample pairs in row
 * mode, checks them against the model and keeps the texts as what block mode must give. Row mode
 * therefore has to run first; block mode then sees the same rows as columns, beside constants, in
 * slices and under NULLs. The later tests spell out operand counts, type mismatches, the order of
 * errors and the fields of a date.
 */
#include "scalar/evaluate.h"
#include "scalar/operator_model.h"
#include "scalar/scalar_func.h"
#include "scalar/variable.h"
#include "typ/temporal/date_token.h"

namespace velmora::test {
namespace {

using enum ColumnType;
using testing::StartsWith;

/// The sign of a NaN means nothing.
std::string without_nan_sign(std::string text) { return text == "-nan" ? "nan" : text; }

// Relies on the prefixes that outcome_of puts before the text of an Error or a panic.
bool is_failure(std::string_view outcome) { return outcome.starts_with("error") || outcome.starts_with("panic"); }

Expr literal(const std::optional<Value>& value, ColumnType type) { return std::make_shared<Constant>(value, type); }

/// Checks one operator on every combination of its operand types' samples.
class OperatorCheck {
 public:
  explicit OperatorCheck(const OperatorModel& model) : model_(model) {}

  // A cast has one operand type, so front() and back() are the same and its samples are paired
  // with each other; the second value travels along as an extra operand.
  void run() {
    const std::vector<Value> lefts = samples_of(model_.operands.front());
    const std::vector<Value> rights = samples_of(model_.operands.back());
    check_registration();
    std::vector<Row> all;
    for (const Value& left : lefts) {
      for (const Value& right : rights) all.push_back(check_row_mode(left, right));
    }
    check_block_mode(all, {});
    // Holds one side constant, once per sample of that side. The rights run fastest in `all`: with
    // 3 lefts and 4 rights, row 6 has left sample 6 / 4 = 1 and right sample 6 % 4 = 2.
    for (size_t side = 0; binary() && side < 2; ++side) {
      for (size_t sample = 0; sample < (side == 0 ? lefts : rights).size(); ++sample) {
        std::vector<Row> rows;
        for (size_t i = 0; i < all.size(); ++i) {
          if ((side == 0 ? i / rights.size() : i % rights.size()) == sample) rows.push_back(all[i]);
        }
        check_block_mode(rows, side);
      }
    }
  }

 private:
  struct Row {
    std::array<Value, 2> operands;
    std::string in_block_mode;
  };

  bool binary() const { return model_.operands.size() == 2; }
  ColumnType type(size_t side) const { return side == 0 ? model_.operands.front() : model_.operands.back(); }
  Expr column(size_t side) const { return std::make_shared<Variable>(type(side), VarKind::InnerVar, side + 1); }
  // Needs a registered signature. BINARY is passed as the type whatever the model, while the
  // checks expect model_.result, so the type has to come from the operator itself.
  Expr node(ExprList operands) const { return (*ScalarFunc::find(model_.signature))(std::move(operands), BINARY, ""); }

  void check_registration() const {
    const Expr read = parse_expr(op(model_.tag, {col(1, type(0)), col(2, type(1))}));
    ASSERT_NE(ScalarFunc::find(model_.signature), nullptr);
    EXPECT_TRUE(read->equal(*node({column(0), column(1)})));
    EXPECT_EQ(read->typ(), model_.result);
  }

  Row check_row_mode(const Value& left, const Value& right) const {
    const Expr a = literal(left, type(0));
    const Expr b = literal(right, type(1));
    const std::string actual = without_nan_sign(row_outcome(node({a, b})));
    // A model without an outcome falls back to the actual text, so the comparison passes whatever
    // the operator gave.
    EXPECT_EQ(actual, without_nan_sign(model_.compute(left, right).value_or(actual)))
        << left.debug_string() << right.debug_string();
    EXPECT_EQ(row_outcome(node({literal(null, type(0)), b})), "NULL");
    if (binary()) EXPECT_EQ(row_outcome(node({a, literal(null, type(1))})), "NULL");
    // In block mode a zero divisor gives NULL for floats too, whereas row mode keeps the float's
    // own result: 2 / 0.0 is inf by row and NULL by block.
    const std::string divisor = cell_text(right);
    return {{left, right}, model_.divides && (divisor == "0" || divisor == "-0") ? "NULL" : actual};
  }

  /// Repeats the rows until they pass two words, as slices that start inside one. The last round and all rows that
  /// would fail lie under NULLs, on either side in turn.
  void check_block_mode(const std::vector<Row>& rows, std::optional<size_t> constant_side) const {
    constexpr size_t kSkipped = 5;
    // With 81 rows the columns have 5 + 162 = 167 slots. The last 81 are NULL and the first 5 are
    // sliced off, which leaves slots 5 to 85: one full round, so each row that does not fail is
    // still seen with its value.
    const size_t length = kSkipped + std::max<size_t>(2 * rows.size(), 150);
    const auto row_at = [&](size_t i) -> const Row& { return rows[i % rows.size()]; };
    const auto is_null = [&](size_t i) { return i >= length - rows.size() || is_failure(row_at(i).in_block_mode); };
    // A literal side has no slots to hold a NULL, so the column beside it does. Otherwise the
    // operands take turns.
    const auto null_side = [&](size_t i) { return constant_side ? 1 - *constant_side : i % model_.operands.size(); };

    ExprList operands;
    std::vector<Column> bare;
    std::vector<Column> masked;
    for (size_t side = 0; side < 2; ++side) {
      // An unset constant_side equals neither side, so both stay columns. When it is set, the rows
      // share that side's value and the first one can supply it.
      operands.push_back(side == constant_side ? literal(rows[0].operands[side], type(side)) : column(side));
      MutableColumn values(type(side));
      values.extend_values(length, [&](size_t i) { return row_at(i).operands[side]; });
      bare.push_back(values.task_as_column());
      // The operands stay in place under the NULLs, so a kernel that computes those slots meets
      // the failing values and must not let the failure out.
      masked.push_back(bare.back().with_validity(
          Bitmap::from_predicate(length, [&](size_t i) { return !is_null(i) || null_side(i) != side; })));
    }
    const Expr expr = node(operands);

    const DataBlock block = block_of(masked).slice(kSkipped, length - kSkipped);
    const Column result = unwrap(expr->vectorized_eval(ScalarExecState(SlotColumns{block})));
    ASSERT_EQ(result.atttype(), model_.result);
    ASSERT_EQ(result.len(), block.num_rows());
    for (size_t i = kSkipped; i < length; ++i) {
      ASSERT_EQ(without_nan_sign(cell_text(result.value_at(i - kSkipped))),
                is_null(i) ? "NULL" : row_at(i).in_block_mode)
          << row_at(i).operands[0].debug_string() << row_at(i).operands[1].debug_string();
    }

    EXPECT_EQ(block_outcome(expr, block.slice(0, 0)), text_of(Column(model_.result)));
    // The failing rows now come with valid operands, one at a time so that each text can be
    // compared.
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!is_failure(rows[i].in_block_mode)) continue;
      EXPECT_EQ(block_outcome(expr, block_of(bare).slice(i, 1)), rows[i].in_block_mode);
    }
  }

  // Held by reference, so the model has to outlive the check.
  const OperatorModel& model_;
};

// Each of the six comparisons has 9 integer pairs, 4 float pairs, 4 temporal types and 2 mixes of
// date and timestamp: 6 * 19 = 114. The other 103 are 65 arithmetic operators, 10 shifts, 6 sums
// and differences, and 22 casts.
TEST(FixedWidth, EveryOperatorAgreesWithItsModelInEveryShape) {
  const std::vector<OperatorModel> models = operator_models();
  EXPECT_EQ(models.size(), 114 + 103);
  for (const OperatorModel& model : models) {
    SCOPED_TRACE(model.tag);
    OperatorCheck(model).run();
  }
}

TEST(FixedWidth, ChecksOperandsAndTreatsConstantsAsTheirColumnsWouldBe) {
  const DataBlock block = block_of({int4s({1, null}), dates({5, 6}), float8s({1, 2})});
  const std::string day = constant<DATE>(10);
  const std::string no_difference = op("SubDate", {constant<DATE>(INT32_MAX), day});
  // A surplus operand is not evaluated, but a NULL on the left does not keep a failing right
  // operand from being evaluated. In the nested cases 2 * 5 - 1 = 9, and day 10 + 1 is the DATE
  // 11, accepted as an integer because it is a column: 1 + 11 = 12.
  const std::pair<std::string, std::string_view> cases[] = {
      {op("Plusi4", {col(1)}), "error: Plusi4 needs 2 inputs, but has 1"},
      {op("Casti4toi8", {}), "error: Casti4toi8 needs 1 input, but has 0"},
      {op("Plusi4", {col(1), i4(1), kFailing}), "INT4[2, NULL]"},
      // A column needs only the right element type, a constant the exact type.
      {op("Casti4toi8", {col(2, DATE)}), "INT8[5, 6]"},
      {op("LTi2i2", {col(1), null_of(INT2)}), "panic: Cast column with type INT4 to array \""},
      {op("Plusi4", {col(1), day}), "panic: unexpected value type: DATE(Date(10))"},
      {op("LTi4i4", {i2(1), col(1)}), "panic: unexpected value type: INT2(1)"},
      {op("Plusi4", {day, i4(1)}), "INT4[11, 11]"},
      {op("NEi4i4", {null_of(INT4), col(1)}), "BOOL[NULL, NULL]"},
      {op("Divi4", {col(1), null_of(INT4)}), "INT4[NULL, NULL]"},
      {op("Plusi4", {null_of(INT4), kFailing}), "error: missing param: 9"},
      // An operand computed from constants is a column by these rules, though it is computed only once.
      {op("Subi4", {op("Muli4", {i4(2), i4(5)}), col(1)}), "INT4[9, NULL]"},
      {op("Plusi4", {col(1), op("PlusDateDays", {day, i4(1)})}), "INT4[12, NULL]"},
      {op("Plusf8", {col(3, FLOAT8), op("Divf8", {f8(1), f8(0)})}), "FLOAT8[NULL, NULL]"},
      {op("Plusi4", {col(1), no_difference}), "error: cannot subtract infinite dates"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_THAT(block_outcome(parse_expr(text), block), StartsWith(expected)) << text;
  EXPECT_EQ(block_outcome(parse_expr(op("Plusi4", {col(1), no_difference})), block.slice(0, 0)), "INT4[]");

  // Row mode needs the exact type. The last three cases show the order: both operands are
  // evaluated, then a NULL decides, and after that the types are checked, left before right.
  EXPECT_EQ(row_outcome(parse_expr(op("Casti4toi8", {day}))), "panic: unexpected value type: DATE(Date(10))");
  EXPECT_EQ(row_outcome(parse_expr(op("Plusi4", {i8(1), i2(2)}))), "panic: unexpected value type: INT8(1)");
  EXPECT_EQ(row_outcome(parse_expr(op("Plusi4", {i8(1), null_of(INT4)}))), "NULL");
  EXPECT_EQ(row_outcome(parse_expr(op("Plusi4", {null_of(INT4), kFailing}))), "error: missing param: 9");
}

/// The outcome in row mode, after checking that block mode gives the same beside a NULL slot that would fail.
std::string date_part_of(std::string_view token, const Value& value) {
  const std::string in_row_mode = row_outcome(parse_expr(date_part(token, constant(value))));
  // As a timestamp INT64_MIN is infinite, so the second slot would raise an error if its validity
  // were ignored.
  const std::optional<Value> slots[] = {value, Value(value.type(), INT64_MIN)};
  const DataBlock block =
      block_of({Column::from_values(value.type(), slots).with_validity(bools({true, false}).as_boolean().values())});
  const Expr expr = parse_expr(date_part(token, col(1, value.type())));
  EXPECT_EQ(block_outcome(expr, block), is_failure(in_row_mode) ? in_row_mode : "FLOAT8[" + in_row_mode + ", NULL]");
  EXPECT_EQ(block_outcome(expr, block.slice(1, 1)), "FLOAT8[NULL]");
  return in_row_mode;
}

TEST(DatePart, GivesEachFieldInBothModes) {
  constexpr int64_t kTime = 37'230'500'000;                      // 10:20:30.5
  constexpr int64_t kTimestamp = 7673 * 86'400'000'000 + kTime;  // Sunday 2021-01-03
  const std::map<std::string_view, std::string> clock = {{"DtkHour", "10"},
                                                         {"DtkMinute", "20"},
                                                         {"DtkSecond", "30.5"},
                                                         {"DtkMillisec", "30500"},
                                                         {"DtkMicrosec", "30500000"}};
  // On this date the calendar and ISO years differ: 2021-01-03 still belongs to week 53 of 2020.
  // The Julian number is 2'451'545 for 2000-01-01 plus 7673 days, with the time as a fraction.
  std::map<std::string_view, std::string> calendar = {{"DtkDay", "3"},
                                                      {"DtkWeek", "53"},
                                                      {"DtkMonth", "1"},
                                                      {"DtkQuarter", "1"},
                                                      {"DtkYear", "2021"},
                                                      {"DtkDecade", "202"},
                                                      {"DtkCentury", "21"},
                                                      {"DtkMillennium", "3"},
                                                      {"DtkDow", "0"},
                                                      {"DtkISODow", "7"},
                                                      {"DtkDoy", "3"},
                                                      {"DtkISOYear", "2020"},
                                                      {"DtkJulian", fmt::format("{}", 2'459'218 + 37'230.5 / 86'400)}};
  calendar.insert(clock.begin(), clock.end());
  // A token outside the table must report that it is not implemented, so support for another one
  // needs an entry above.
  const auto expected = [](const auto& fields, std::string_view token) {
    return fields.contains(token) ? fields.at(token) : "error: not yet implemented";
  };

  for (const std::string_view token : enum_names(DateToken{})) {
    SCOPED_TRACE(token);
    EXPECT_EQ(date_part_of(token, Value::of<TIME>(kTime)), expected(clock, token));
    EXPECT_EQ(date_part_of(token, Value::of<TIMESTAMP>(kTimestamp)), expected(calendar, token));
    EXPECT_EQ(date_part_of(token, Value::of<TIMESTAMPTZ>(kTimestamp)), expected(calendar, token));
    // The infinities fail for tokens outside the table as well, so the range check has to come
    // before the choice of field.
    EXPECT_EQ(date_part_of(token, Value::of<TIMESTAMP>(INT64_MAX)), "error: Timestamp out of range.");
    EXPECT_EQ(date_part_of(token, Value::of<TIMESTAMP>(INT64_MIN)), "error: Timestamp out of range.");
  }
  // One microsecond before 2000 is 23:59:59.999999, so the fields count up from the earlier
  // midnight. A TIME is not wrapped into a day: -90'000 seconds are -25 hours.
  EXPECT_EQ(date_part_of("DtkSecond", Value::of<TIMESTAMP>(-1)), "59.999999");
  EXPECT_EQ(date_part_of("DtkHour", Value::of<TIME>(-90'000'000'000)), "-25");

  const Expr of_date = parse_expr(date_part("DtkYear", constant<DATE>(0)));
  EXPECT_THAT(row_outcome(of_date), StartsWith("error: Get date part of DAT"));
  EXPECT_EQ(block_outcome(of_date, DataBlock()), "error: Get date part of column type DATE unimplemented");
}

// The constructor turns the unit word into a token and keeps just the value as operand, so the
// word must be known when the node is built. What it cannot resolve gives nullptr, not an error.
TEST(DatePart, IsBuiltFromItsSignatureOnlyWithAConstantUnitWord) {
  const Expr value = parse_expr(col(1, TIME));
  for (const auto* signature : {"date_part(text,time)", "date_part(text,timestamp)", "date_part(text,timestamptz)"}) {
    const ScalarFunc::Constructor& build = *ScalarFunc::find(signature);
    EXPECT_TRUE(
        build({parse_expr(text("Hours")), value}, FLOAT8, "")->equal(*parse_expr(date_part("DtkHour", col(1, TIME)))));
    for (const std::string& name : {text("epoch"), null_of(BINARY), i4(1), col(2, BINARY)}) {
      EXPECT_EQ(build({parse_expr(name), value}, FLOAT8, ""), nullptr);
    }
    EXPECT_EQ(build({parse_expr(text("hour"))}, FLOAT8, ""), nullptr);
  }
}

}  // namespace
}  // namespace velmora::test
