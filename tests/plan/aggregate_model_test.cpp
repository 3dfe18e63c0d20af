// Random aggregations in every form against a row-by-row model that works on the cells' texts.
#include <map>
#include <random>
#include <set>

#include "support/aggregations.h"
#include "support/matchers.h"
#include "typ/decimal/decimal.h"

namespace velmora::test {
namespace {

using enum ColumnType;
using Cell = std::string;

constexpr const char* kCaseless = "utf8mb4_general_ci";
constexpr size_t kTypes = kColumnTypeNames.size();

/// The input has one column of each type in their order, and then the row's number.
std::string column_of_type(ColumnType type) { return col(std::to_underlying(type) + 1, type); }

// Random blocks along with the text of each cell in them. The model computes from `rows` while
// plan() hands the same blocks to the engine, so both sides see equal data. The seed fixes all of
// it, so a failing case can be repeated.
class RandomInput {
 public:
  RandomInput(uint64_t seed, size_t blocks, int spread) : random_(seed), spread_(spread) {
    for (size_t i = 0; i < blocks; ++i) {
      // Empty and single-row blocks are as likely as large ones.
      const size_t count = std::array{0, 1, 40, 200, 600}[random_() % 5];
      std::vector<Column> columns;
      for (size_t type = 0; type < kTypes; ++type) columns.push_back(with_nulls(column(ColumnType(type), count)));
      Cells<int64_t> numbers;
      // `rows` grows only in the loop below, so the numbers run on from block to block and none
      // occurs twice.
      for (size_t row = 0; row < count; ++row) numbers.emplace_back(rows.size() + row);
      columns.push_back(int8s(numbers));
      for (size_t row = 0; row < count; ++row) {
        auto& cells = rows.emplace_back();
        for (const Column& each : columns) cells.push_back(cell_text(each.value_at(row)));
      }
      // The columns are moved away here, so their texts had to be taken before.
      blocks_.push_back(block_of(std::move(columns)));
    }
    for (size_t type = 0; type < kTypes; ++type) layout.push_back(ColumnType(type));
    layout.push_back(INT8);
  }

  std::string plan() const { return task(R"({"type":"Projection"})", {values(blocks_)}, layout); }

  std::vector<ColumnType> layout;
  std::vector<std::vector<Cell>> rows;

 private:
  // The spread sets how often values repeat: 5 gives -2 to 2 and thus large groups, 300 gives -150
  // to 149 and smaller ones.
  int number() { return static_cast<int>(random_() % spread_) - spread_ / 2; }

  Column with_nulls(const Column& column) {
    if (random_() % 2 == 0) return column;
    // About half of the columns keep no validity bitmap; in the others roughly a quarter of the
    // cells become NULL.
    return column.with_validity(Bitmap::from_predicate(column.len(), [&](size_t) { return random_() % 4 != 0; }));
  }

  /// Every block has a form of its own: some scale, or bytes with numbers that no machine integer holds.
  Column decimal_column(size_t count) {
    const int scale = std::array{0, 2, 2, 16, -1}[random_() % 5];
    Cells<int64_t> unscaled;
    MutableBinaryArray cells;
    for (size_t row = 0; row < count; ++row) {
      // The factor is one power short of the scale, so 3 is stored as 30 at scale 2 and as 3 *
      // 10^15 at scale 16. Both mean 0.3, so equal keys meet in different forms and must still
      // fall into one group.
      unscaled.emplace_back(number() * power_of_ten(std::max(scale - 1, 0)));
      cells.push(
          decimal_bytes(fmt::format("{}{}", number(), std::array{"", ".5", "7777777777777777777777.1"}[row % 3])));
    }
    return scale < 0 ? Column(DECIMAL, cells.freeze()) : scaled_decimals(scale, unscaled);
  }

  Column column(ColumnType type, size_t count) {
    if (type == DECIMAL) return decimal_column(count);
    return visit_native(type, [&]<class T>() {
      MutableArray<T> array;
      for (size_t row = 0; row < count; ++row) {
        const int value = number();
        if constexpr (std::is_same_v<T, std::string_view>) {
          // The stems differ in case and a space may follow, so "k2" and "K2 " are two keys by
          // bytes but one under the caseless collation.
          const char* stem = std::array{"k", "K", "a longer key", "A longer KEY"}[random_() % 4];
          array.push(value == 0 ? "" : fmt::format("{}{}{}", stem, value, random_() % 2 == 0 ? " " : ""));
        } else if constexpr (std::is_same_v<T, MonthDayNano>) {
          // Quotient and remainder together determine the value, so different numbers give
          // different intervals: 2 gives months 0 and nanoseconds 1, 3 gives 1 and 1.
          array.push({value % 2, 1, value / 2});
        } else if constexpr (std::is_same_v<T, int64_t>) {
          // Large enough for sums to need 128 bits, or among the words that the key table reserves.
          array.push(value + (value % 2 == 0 ? INT64_MAX / 2 : static_cast<int64_t>(0xfff5'a300'0000'0001)));
        } else {
          // Halves are exact in binary floating point, so sums of these small values do not depend
          // on the order in which partial sums are added.
          array.push(static_cast<T>(std::is_floating_point_v<T> ? value / 2.0 : value));
        }
      }
      return Column(type, array.freeze());
    });
  }

  std::mt19937_64 random_;
  int spread_;
  std::vector<DataBlock> blocks_;
};

// Brings texts that the caseless collation holds equal to one form: "K2 " becomes "k2". NULL is
// kept as it is, since the model uses that text as its marker. For an empty text the search finds
// nothing and npos + 1 wraps to 0, which leaves it empty.
Cell folded(Cell text, bool caseless) {
  if (!caseless || text == "NULL") return text;
  for (char& letter : text) letter = static_cast<char>(std::tolower(letter));
  return text.erase(text.find_last_not_of(' ') + 1);
}

/// Everything but any().
Cell expected_cell(const AggCall& call, ColumnType type, std::vector<Cell> cells) {
  std::erase(cells, "NULL");
  // The first of the equal cells stays and later ones go. With a collation, cells are equal if
  // their folded texts are.
  if (std::set<Cell> seen; call.distinct) {
    std::erase_if(cells,
                  [&](const Cell& cell) { return !seen.insert(folded(cell, call.collation.has_value())).second; });
  }
  if (call.function == "count") return std::to_string(cells.size());
  // A group without values has a count of 0, but its sum, average and extremes are NULL.
  if (cells.empty()) return "NULL";

  Scope scope;
  std::vector<Decimal> numbers;
  // Adding up decimals keeps int8 sums exact where they no longer fit in 64 bits.
  Decimal sum;
  for (const Cell& cell : cells) {
    sum = unwrap(Decimal::add(sum, numbers.emplace_back(unwrap(Decimal::from_str(scope, cell))), scope));
  }
  if (call.function == "max") return std::ranges::max(numbers).to_char_vec();
  if (call.function == "min") return std::ranges::min(numbers).to_char_vec();
  if (call.function == "sum") return sum.to_char_vec();
  // Averages of floats are double divisions, while the other types divide as decimals and follow
  // the decimal rules for digits.
  if (type == FLOAT4 || type == FLOAT8) return fmt::format("{}", stod(sum.to_char_vec()) / double(cells.size()));
  return unwrap(Decimal::div(sum, into_decimal(cells.size(), scope), scope)).to_char_vec();
}

// Builds a query and its expected groups side by side. The constructor fixes the keys, the first
// two calls and the HAVING condition; add() appends further calls, and expect() can then check
// several plans of the finished query. The groups point at rows of the input, which must therefore
// outlive the model.
class Model {
 public:
  Model(const RandomInput& input, const std::vector<ColumnType>& keys, bool caseless, size_t min_rows) {
    for (const ColumnType key : keys) {
      query.groups.push_back(column_of_type(key));
      query.collations.push_back(caseless ? std::optional(kCaseless) : std::nullopt);
    }
    // A group is recognised by the number of its first row.
    query.calls = {{"min", col(kTypes + 1, INT8)}, {"count"}};
    // Results list the keys first and then the calls, so this index is the count, the second call.
    query.having = op("GEi8i8", {query.result(keys.size() + 1), i8(static_cast<int64_t>(min_rows))});

    std::map<std::vector<Cell>, Group> by_key;
    // Without keys there is one group even when there are no rows.
    if (keys.empty()) by_key[{}];
    for (const std::vector<Cell>& row : input.rows) {
      std::vector<Cell> key;
      // A type's value is also the position of its column in a row. A NULL key is just another
      // text here, so NULLs form one group.
      for (const ColumnType type : keys) key.push_back(folded(row[std::to_underlying(type)], caseless));
      by_key[key].push_back(&row);
    }
    for (const auto& [key, group] : by_key) {
      // Rows were added in order, so the first member has the group's smallest number, which is
      // what min() returns. For an empty group min() is NULL.
      if (group.size() >= min_rows) groups_[group.empty() ? "NULL" : group[0]->back()] = group;
    }
  }

  void add(std::string function, ColumnType type, bool distinct) {
    // Of the BINARY calls, those at an even position get the collation.
    const bool collated = type == BINARY && types_.size() % 2 == 0;
    query.calls.push_back(
        {function, column_of_type(type), distinct, collated ? std::optional(kCaseless) : std::nullopt});
    types_.push_back(type);
  }

  /// With one worker, any() must be the first row; otherwise it may be any.
  void expect(const std::string& plan, bool in_order) {
    size_t found = 0;
    for (const DataBlock& block : unwrap(run(plan, config(3)))) {
      for (size_t row = 0; row < block.num_rows(); ++row, ++found) {
        const auto cell = [&](size_t call) {
          return cell_text(block.column(query.groups.size() + call).value_at(row));
        };
        // The lookup throws if the engine returns a group that the model does not have.
        const Group& group = groups_.at(cell(0));
        ASSERT_EQ(cell(1), std::to_string(group.size()));
        for (size_t i = 0; i < types_.size(); ++i) {
          const AggCall& call = query.calls[i + 2];
          std::vector<Cell> cells;
          for (const auto* member : group) cells.push_back((*member)[std::to_underlying(types_[i])]);
          // For any() the members' cells remain as candidates; for other functions the one
          // computed cell replaces them.
          if (call.function != "any") cells = {expected_cell(call, types_[i], cells)};
          // Shortening to one cell leaves only the first row's as valid for any(). With no cells
          // at all, the same call adds the expected NULL.
          if (cells.empty() || in_order) cells.resize(1, "NULL");
          ASSERT_THAT(cells, testing::Contains(cell(i + 2))) << call.function << " of " << name_of(types_[i]);
        }
      }
    }
    // The lookup cannot notice groups that never came, but this count does.
    EXPECT_EQ(found, groups_.size());
  }

  Aggregation query;

 private:
  using Group = std::vector<const std::vector<Cell>*>;

  std::map<Cell, Group> groups_;
  std::vector<ColumnType> types_;
};

TEST(AggregateModel, EveryKindInEveryForm) {
  // A list's place decides its seed, counting from 1, and the seed decides the rest. Lists 7 and 8
  // get no blocks, which tests an empty input with a key and without one. Moving a list changes
  // its case.
  std::vector<std::vector<ColumnType>> key_lists = {
      {}, {}, {}, {BINARY, BOOL}, {DECIMAL, INT8, BOOL}, {INTERVAL, FLOAT4, BINARY, INT2}, {INT4}, {}};
  for (size_t type = 0; type < kTypes; ++type) key_lists.push_back({ColumnType(type)});

  for (uint64_t seed = 0; const std::vector<ColumnType>& keys : key_lists) {
    SCOPED_TRACE(++seed);
    const RandomInput input(seed, seed == 7 || seed == 8 ? 0 : 9, seed % 3 == 0 ? 300 : 5);
    for (const bool with_distinct : {false, true}) {
      // Odd seeds fold keys in the run without DISTINCT and even seeds in the run with it, so both
      // combinations occur. One seed in four also drops groups of fewer than three rows.
      Model model(input, keys, /*caseless=*/with_distinct == (seed % 2 == 0), /*min_rows=*/seed % 4 == 1 ? 3 : 0);
      for (size_t type = 0; type < kTypes; ++type) {
        model.add("count", ColumnType(type), with_distinct);
        model.add("any", ColumnType(type), with_distinct && type % 2 == 0);
      }
      // The loop above added two calls per type, so the first of these is at an even position and
      // gets the collation, and the second does not.
      model.add("count", BINARY, with_distinct);
      model.add("count", BINARY, with_distinct);
      for (const ColumnType type : {INT2, INT4, INT8, FLOAT4, FLOAT8, DECIMAL}) {
        for (const char* function : {"sum", "avg", "max", "min"}) model.add(function, type, with_distinct);
      }
      const Aggregation& query = model.query;
      // Only this form is held to the input order; in the ones below, any() may give the value of
      // whichever row came first.
      model.expect(query.simple(input.plan()), true);
      model.expect(query.two_stage(input.plan()), false);
      // The remaining forms are run only for queries with keys.
      if (keys.empty()) continue;
      model.expect(query.partitioned(input.plan(), input.layout), false);
      model.expect(query.spilling(input.plan(), seed % 5, 50'000), false);
      if (with_distinct) continue;
      // Here the rows are aggregated partially first, and what gets partitioned is those
      // intermediate results, hence the other layout and the final split.
      model.expect(query.partitioned(query.partial(input.plan()), query.partial_layout(), AggSplitKind::Final), false);
    }
  }
}

}  // namespace
}  // namespace velmora::test
