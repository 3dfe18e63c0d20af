/*
 * Compares hash joins with a naive in-memory join and checks how they end under failure. describe
 * derives two things from a KeyCase: the plan that the engine runs and the JoinModel that
 * naive_join evaluates, so the two must express the same conditions. expect_model_result runs the
 * plan and compares sorted rows. The same inputs go through various numbers of workers and
 * batches, which must not affect the result. Later tests force a rescale, a hot key, child and
 * expression errors, full or missing storage, and cancellation, and count open file descriptors to
 * see that spill files are closed.
 */
#include <strings.h>
#include <unistd.h>

#include "runtime/spill_file.h"
#include "support/file_size_limit.h"
#include "support/hash_joins.h"
#include "support/join_model.h"
#include "support/matchers.h"
#include "support/process.h"

namespace velmora::test {
namespace {

using enum ColumnType;
using testing::HasSubstr;

constexpr JoinType kJoinTypes[] = {INNER_JOIN, LEFT_JOIN, SEMI_JOIN, ANTI_JOIN};
// The attribute numbers of JoinRow.
constexpr uint64_t kId = 1, kKey = 2, kSmall = 3, kName = 4, kCents = 5, kReal = 6;

// The attributes and collations shape the plan, while `equal` is the model's version of the same
// comparison. Changing one side means changing the other.
struct KeyCase {
  const char* name;
  std::vector<uint64_t> attrnos;
  std::vector<std::optional<std::string>> collations;
  bool (*equal)(const JoinRow& a, const JoinRow& b);
};

const KeyCase kKeyCases[] = {
    {"integer", {kKey}, {}, [](auto& a, auto& b) { return sql_equal(a.key, b.key); }},
    {"two integers in a word",
     {kKey, kSmall},
     {null},
     [](auto& a, auto& b) { return sql_equal(a.key, b.key) && sql_equal(a.small, b.small); }},
    {"float and integer",
     {kReal, kSmall},
     {},
     [](auto& a, auto& b) { return sql_equal(a.real, b.real) && sql_equal(a.small, b.small); }},
    {"decimal", {kCents}, {"utf8mb4_general_ci"}, [](auto& a, auto& b) { return sql_equal(a.cents, b.cents); }},
    {"text under an unknown collation",
     {kName},
     {"default"},
     [](auto& a, auto& b) { return sql_equal(a.name, b.name); }},
    {"integer and collated text",
     {kSmall, kName},
     {null, "utf8mb4_general_ci"},
     [](auto& a, auto& b) {
       // A null name matches nothing, and the check must precede strcasecmp, which needs two real
       // strings.
       return sql_equal(a.small, b.small) && a.name && b.name && strcasecmp(a.name->c_str(), b.name->c_str()) == 0;
     }},
};

/// With conditions, "join_clauses" compares the two ids and reads a parameter, and "other_clauses" tests `small`.
std::pair<HashJoinPlan, JoinModel> describe(JoinType type, const KeyCase& key, bool with_conditions) {
  HashJoinPlan plan{.type = type, .outer_keys = {}, .inner_keys = {}, .collations = key.collations};
  plan.outer_types = plan.inner_types = kJoinRowTypes;
  for (const uint64_t attrno : key.attrnos) {
    // Attribute numbers start at 1 and the type list at 0, hence the subtraction.
    plan.outer_keys.push_back(outer_col(attrno, kJoinRowTypes[attrno - 1]));
    plan.inner_keys.push_back(col(attrno, kJoinRowTypes[attrno - 1]));
  }
  if (!with_conditions) return {plan, {type, key.equal}};
  // The parameter stands for the 2 that the model below writes out; expect_model_result supplies
  // that value.
  plan.join_clauses = and_({op("LTi4i4", {outer_col(kId), col(kId)}), op("LTi4i4", {col(kSmall), param(0)})});
  plan.other_clauses = is_not_null(outer_col(kSmall));
  // The model holds a reference to the key case and must not outlive it. The cases passed in are
  // globals.
  const auto matches = [&key](const JoinRow& outer, const JoinRow& inner) {
    return key.equal(outer, inner) && outer.id < inner.id && inner.small && *inner.small < 2;
  };
  // The last function models "other_clauses". Its inner row is a pointer, as an outer row may have
  // no partner, and the condition reads the outer side alone so that it suits semi and anti joins
  // too.
  return {plan, {type, matches, [](const JoinRow& outer, const JoinRow*) { return outer.small.has_value(); }}};
}

void expect_model_result(const std::string& plan, uint64_t concurrency, Rows expected) {
  const auto result = run(plan, config(concurrency), task_params({param_value(Value::of<INT4>(2))}));
  std::ranges::sort(expected);
  EXPECT_EQ(sorted_rows_of(result), expected);
  // Filtering can leave a batch without rows; such a block must not be sent on.
  for (const DataBlock& block : *result) EXPECT_NE(block.num_rows(), 0);
}

size_t count_rows(const Result<std::vector<DataBlock>>& result) {
  return DataBlock::concatenate(unwrap(result)).num_rows();
}

TEST(HashJoin, EqualsTheModelInMemoryAndSpilled) {
  for (const auto& [outer_rows, inner_rows] : {std::pair{1200, 1300}, {0, 20}, {20, 0}, {50, 3}}) {
    const JoinTable outer = random_join_table(1, outer_rows, 200);
    const JoinTable inner = random_join_table(2, inner_rows, 150);
    const std::string outer_plan = values(blocks_of(outer, 170));
    const std::string inner_plan = values(blocks_of(inner, 530));
    for (const KeyCase& key : kKeyCases) {
      for (const JoinType type : kJoinTypes) {
        for (const bool with_conditions : {false, true}) {
          auto [plan, model] = describe(type, key, with_conditions);
          const Rows expected = naive_join(outer, inner, model);
          // Pairs of workers and batches. Only the batch count changes inside the plan, so a
          // single expected result serves all four runs.
          for (const auto& [concurrency, num_batches] : {std::pair{1, 1}, {4, 1}, {1, 5}, {3, 0}}) {
            SCOPED_TRACE(fmt::format("{} x {} rows on {}, type {}, conditions {}, {} workers, {} batches", outer_rows,
                                     inner_rows, key.name, type, with_conditions, concurrency, num_batches));
            plan.num_batches = num_batches;
            expect_model_result(hash_join(outer_plan, inner_plan, plan), concurrency, expected);
          }
        }
      }
    }
  }
}

TEST(HashJoin, EqualsTheModelAfterARescale) {
  const JoinTable outer = random_join_table(3, 500, 4000);
  const JoinTable inner = random_join_table(4, 11700, 3000);
  std::vector<DataBlock> wide = blocks_of(inner, 900);
  const std::string filler(11000, 'x');
  // The inner table is 13 full blocks of 900 rows, so one ballast block of the same height fits
  // them all. At 11,000 bytes a row the fillers add up to about 129 MB, which is what pushes the
  // join into rescaling.
  const DataBlock ballast = block_of({texts(Cells<std::string_view>(900, filler))});
  for (DataBlock& block : wide) block = DataBlock::from_join(block, ballast);

  for (const JoinType type : kJoinTypes) {
    // The join type also selects the key case, so the types run with different keys.
    auto [plan, model] = describe(type, kKeyCases[type], true);
    plan.inner_types.push_back(BINARY);
    // Reads the filler column without changing the result, as no filler is null.
    plan.join_clauses = and_({plan.join_clauses, is_not_null(col(7, BINARY))});
    JsonList targets;
    // Semi and anti joins return the six outer columns only; the others add six inner ones. Index
    // 8, for instance, becomes inner attribute 3. The filler is left out because the model does
    // not know it.
    for (size_t i = 0; i < (is_semi_or_anti(type) ? 6 : 12); ++i) {
      targets.push_back(variable(i < 6 ? "OuterVar" : "InnerVar", i % 6 + 1, kJoinRowTypes[i % 6]));
    }
    plan.target_list = json_array(targets);
    // Capturing must start before the run. The rows would be equal without a rescale as well, so
    // the log message is the evidence that one took place.
    testing::internal::CaptureStderr();
    expect_model_result(hash_join(values(blocks_of(outer, 100)), values(wide), plan), type == LEFT_JOIN ? 1 : 2,
                        naive_join(outer, inner, model));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("scale buckets completed"));
  }
}

TEST(HashJoin, SeveralWorkersBuildOneTableAndShareOneOuterBucket) {
  for (const int32_t num_batches : {1, 4}) {
    const HashJoinPlan plan{.type = ANTI_JOIN, .num_batches = num_batches};
    // The inner side covers 0 to 599,999, so only the two outer rows beyond its ends may remain.
    // An inner row lost while the table is built would show up as an extra result.
    EXPECT_EQ(sorted_rows_of(run(hash_join(series(-1, 600'001), series(0, 600'000), plan))), (Rows{"-1", "600000"}));
  }
}

TEST(HashJoin, AHotKeyComesOutInBoundedBlocks) {
  constexpr int32_t kRows = 50'000;
  const std::string outer = values({block_of({int4s({7, 8, 7})})});
  const std::string inner = projection(series(0, kRows), "null", json_array({i4(7), col(1)}));
  const auto join = [&](JoinType type, const std::string& join_clauses) {
    return run(hash_join(outer, inner, {.type = type, .join_clauses = join_clauses, .inner_types = {INT4, INT4}}));
  };
  const auto all = join(LEFT_JOIN, "null");
  // The two outer rows with key 7 meet all 50,000 inner rows, and key 8 adds one row padded with
  // nulls: 100,001 in total.
  EXPECT_EQ(count_rows(all), 2 * kRows + 1);
  for (const DataBlock& block : *all) EXPECT_LE(block.num_rows(), 4096);

  // One pair in the middle of the row's many batches passes, and decides for them all.
  const std::string only_one = op("EQi4i4", {col(2), i4(kRows / 2)});
  EXPECT_EQ(sorted_rows_of(join(LEFT_JOIN, only_one)), (Rows{"7|7|25000", "7|7|25000", "8|NULL|NULL"}));
  EXPECT_EQ(rows_of(join(SEMI_JOIN, only_one)), (Rows{"7", "7"}));
  // Here every pair passes, yet a semi join still returns an outer row once.
  EXPECT_EQ(rows_of(join(SEMI_JOIN, boolean(true))), (Rows{"7", "7"}));
  EXPECT_EQ(rows_of(join(ANTI_JOIN, only_one)), Rows{"8"});
}

TEST(HashJoin, KeysAreComparedPartByPart) {
  const auto matches = [](const DataBlock& outer, const DataBlock& inner) {
    HashJoinPlan plan{.outer_keys = {},
                      .inner_keys = {},
                      .outer_types = {outer.meta().begin(), outer.meta().end()},
                      .inner_types = {inner.meta().begin(), inner.meta().end()}};
    plan.target_list = json_array({i4(1)});
    for (size_t i = 0; i < outer.num_columns(); ++i) {
      plan.outer_keys.push_back(outer_col(i + 1, outer.meta()[i]));
      plan.inner_keys.push_back(col(i + 1, inner.meta()[i]));
    }
    return count_rows(run(hash_join(values({outer}), values({inner}), plan)));
  };
  // Joined together, the parts of both outer rows read "abc". Only the second row has the same
  // parts as the inner one.
  EXPECT_EQ(matches(block_of({texts({"ab", "a"}), texts({"c", "bc"})}), block_of({texts({"a"}), texts({"bc"})})), 1);
  // If the sign bits of -1 spread into the neighbouring boolean, true and false would become
  // indistinguishable and both outer rows would match.
  EXPECT_EQ(matches(block_of({bools({true, false}), int2s({-1, -1})}), block_of({bools({true}), int2s({-1})})), 1);
}

TEST(HashJoin, AFailureAnywhereEndsItWithTheCause) {
  const std::string numbers = series(0, 200'000);
  const std::string failing = items({DataItem{0, block_of({int4s({1})})}, report_err("the child failed")});
  const auto fails_at_row = [](const std::string& number) {
    // Row 99,999 gives the divisor -1, and INT32_MIN / -1 overflows. That lies halfway through the
    // input, so the join is already at work when it fails.
    return op("Divi4", {i4(INT32_MIN), op("Subi4", {number, i4(100'000)})});
  };
  const size_t descriptors = open_descriptors(getpid());
  for (const int32_t num_batches : {1, 8}) {
    const auto join = [&](const std::string& outer, const std::string& inner, HashJoinPlan plan = {}) {
      plan.num_batches = num_batches;
      return run(hash_join(outer, inner, plan));
    };
    EXPECT_THAT(join(failing, numbers), FailsWith("the child failed"));
    EXPECT_THAT(join(numbers, failing), FailsWith("the child failed"));
    EXPECT_THAT(join(numbers, numbers, {.inner_keys = {fails_at_row(col(1))}}), FailsWith("overflow"));
    EXPECT_THAT(join(numbers, numbers, {.outer_keys = {fails_at_row(outer_col(1))}}), FailsWith("overflow"));
    EXPECT_THAT(join(numbers, numbers, {.target_list = json_array({fails_at_row(col(1))})}), FailsWith("overflow"));
    EXPECT_THAT(join(numbers, numbers, {.type = 4}), FailsWith("unreachable"));
  }
  EXPECT_THAT(run(hash_join(numbers, numbers, {.num_batches = -1})), FailsWith("num_batches"));
  EXPECT_THAT(run(hash_join(numbers, numbers), config(0)), FailsWith("hashjoin_concurrency"));

  {
    const TempDir removed;
    // The temporary directory is deleted at the end of this block, while the engine setting keeps
    // pointing to it.
    set_engine_datadir(removed.path().c_str());
  }
  EXPECT_THAT(run(hash_join(numbers, numbers, {.num_batches = 8})), FailsWith("No such file or directory"));
  // Without the batches of the previous run the join needs no file and succeeds despite the
  // missing directory.
  EXPECT_EQ(count_rows(run(hash_join(numbers, numbers))), 200'000);
  // The setting applies to the whole process, so it is put back for the tests that follow.
  set_engine_datadir("/tmp");
  EXPECT_TRUE(eventually([&] { return open_descriptors(getpid()) <= descriptors; }));
}

TEST(HashJoin, AFullDiskEndsItWhicheverSideIsSpilling) {
  const std::string few = series(0, 100);
  const std::string many = series(0, 2'000'000);
  const size_t descriptors = open_descriptors(getpid());
  const auto join = [](const std::string& outer, const std::string& inner) {
    // The limit is tied to this object and ends with the call, so it affects nothing but the join.
    const FileSizeLimit nearly_full(100'000);
    return run(hash_join(outer, inner, {.num_batches = 8}));
  };
  EXPECT_EQ(count_rows(join(few, few)), 100);
  // The large side is the inner one here and the outer one in the next check, so the write fails
  // first while the table is being built and then while it is being probed.
  EXPECT_THAT(join(few, many), FailsWith("File too large"));
  EXPECT_THAT(join(many, few), FailsWith("File too large"));
  EXPECT_TRUE(eventually([&] { return open_descriptors(getpid()) <= descriptors; }));
}

TEST(HashJoin, ACancelOrAVanishedConsumerEndsItPromptly) {
  // Five keys on either side make far more pairs than could be waited for.
  const std::string five_keys = series(0, 1'000'000, "Modular");
  const size_t descriptors = open_descriptors(getpid());
  for (const int32_t num_batches : {1, 8}) {
    const PreparedTask join(hash_join(five_keys, five_keys, {.num_batches = num_batches}));
    // The receiver is a temporary that goes away at the end of this statement, right after its
    // first message. This is the vanished consumer.
    EXPECT_TRUE(join.start().blocking_recv());

    // The second execution begins only once the first has noticed that nobody listens.
    const Receiver<TaskOutput> output = join.start();
    EXPECT_TRUE(output.blocking_recv());
    join.session().cancel();
    EXPECT_THAT(collect(output), FailsWith("Task cancel"));
  }

  const PreparedTask building(hash_join(series(0, 1), series(0, INT32_MAX), {.num_batches = 8}));
  const Receiver<TaskOutput> output = building.start();
  // Waits until spill files are open, so that the cancel arrives while the inner side is still
  // being written.
  ASSERT_TRUE(eventually([&] { return open_descriptors(getpid()) >= descriptors + 7; }));
  building.session().cancel();
  EXPECT_THAT(collect(output), FailsWith("Task cancel"));
  EXPECT_TRUE(eventually([&] { return open_descriptors(getpid()) <= descriptors; }));
}

}  // namespace
}  // namespace velmora::test
