/*
 * Turns an Aggregation into the JSON text of hash aggregation plans, run in one stage or split in
 * two. One list of aggregates, group columns first, is built for the requested stage; state()
 * makes it the state of a node, and the plan methods wrap that state in a task together with its
 * output types. Those types are read back from the state's own target list, except in a partial
 * plan, which declares partial_layout(). A Final state takes its arguments by position from that
 * same layout, so both stages must come from the same Aggregation.
 */
#include "support/aggregations.h"

#include "plan/aggregate/agg_state.h"

namespace velmora::test {
namespace {

using enum ColumnType;

std::string type_word(ColumnType type) {
  // Signatures name types in lower case and call DECIMAL numeric, as in "sum(numeric)".
  std::string word(type == DECIMAL ? "numeric" : name_of(type));
  for (char& letter : word) letter = static_cast<char>(std::tolower(letter));
  return word;
}

// The order of the tests matters: count ignores its input, avg widens, and whatever is neither sum
// nor avg keeps the input type. The last line is reached only by sum over non-floats, so INT4
// gives INT8 and INT8 gives DECIMAL.
ColumnType result_type(std::string_view function, ColumnType input) {
  const bool is_float = input == FLOAT4 || input == FLOAT8;
  if (function == "count") return INT8;
  if (function == "avg") return is_float ? FLOAT8 : DECIMAL;
  if (function != "sum" || is_float) return input;
  return input == INT2 || input == INT4 ? INT8 : DECIMAL;
}

/// The aggregates over the raw input, those of the group columns first.
std::vector<Aggregate> aggregates_of(const Aggregation& query, AggSplitKind stage) {
  std::vector<AggCall> calls;
  for (const std::string& group : query.groups) calls.push_back({"any", group});
  std::ranges::copy(query.calls, std::back_inserter(calls));

  std::vector<Aggregate> aggs;
  for (const AggCall& call : calls) {
    ScalarAggref aggref;
    if (!call.argument.empty()) aggref.arguments = {parse_expr(call.argument)};
    // Without an argument there is no expression to ask for a type. INT8 only fills the gap: the
    // signature becomes "count()" and result_type ignores the input of a count.
    const ColumnType input = call.argument.empty() ? INT8 : aggref.arguments[0]->typ();
    aggref.signature = fmt::format("{}({})", call.function, call.argument.empty() ? "" : type_word(input));
    // Taken before the push, so the number is the aggregate's own position in the list, from 0.
    aggref.aggno = aggs.size();
    aggref.split = stage;
    aggref.result_type = result_type(call.function, input);
    aggref.distinct = call.distinct;
    aggref.distinct_rows = query.estimate;
    aggref.input_collation = {call.collation};
    aggs.push_back(make_aggfn(aggref));
    check(aggs.back() != nullptr, "no aggregate has the signature {}", aggref.signature);
  }
  return aggs;
}

Expr reference_to(const Aggregate& aggregate) { return std::make_shared<ScalarAggref>(aggregate->aggref()); }

/// The types of what a node of that state sends, as a planner declares them.
std::vector<ColumnType> output_layout(const std::string& state) {
  // Reading the finished text back keeps the declared types in step with the target list, whether
  // that came from the aggregates or from `targets`.
  const AggState parsed = unwrap(json::from_string<AggState>(state));
  std::vector<ColumnType> layout;
  for (const Expr& target : parsed.targetlist.value_or(ExprList())) layout.push_back(target->typ());
  return layout;
}

// `more` is pasted right after the state, so it must bring its own leading comma.
std::string node(std::string_view tag, const std::string& state, const std::string& input, std::string_view more = "") {
  return task(fmt::format(R"({{"type":"{}","state":{}{}}})", tag, state, more), {input}, output_layout(state));
}

}  // namespace

std::vector<ColumnType> Aggregation::partial_layout() const {
  std::vector<ColumnType> layout;
  for (const Aggregate& aggregate : aggregates_of(*this, AggSplitKind::Initial)) {
    // A distinct aggregate is declared with its plain type, any other with the type of its
    // serialized state.
    layout.push_back(aggregate->aggref().distinct ? aggregate->aggref().typ() : aggregate->serialize_type());
  }
  return layout;
}

std::string Aggregation::state(AggSplitKind stage) const {
  AggState state{
      .collations = collations, .aggs = aggregates_of(*this, stage), .aggkind = stage, .numGroups = estimate};
  ExprList keys;
  for (const std::string& group : groups) keys.push_back(parse_expr(group));
  if (stage == AggSplitKind::Final) {
    // Points each aggregate at its column of the partial output, where position i is attribute i +
    // 1. With one group and one sum, aggregate 0 reads attribute 1, which also becomes the group
    // key, and aggregate 1 reads attribute 2. The signature stays that of the raw input.
    for (size_t i = 0; const ColumnType type : partial_layout()) {
      ScalarAggref aggref = (*state.aggs)[i]->aggref();
      aggref.arguments = {parse_expr(outer_col(i + 1, type))};
      if (i < keys.size()) keys[i] = aggref.arguments[0];
      (*state.aggs)[i++] = make_aggfn(aggref);
    }
  }
  if (!keys.empty()) state.group_columns = keys;

  ExprList& outputs = state.targetlist.emplace();
  // An Initial stage ignores `targets`, since the Final one expects every aggregate in list order.
  if (stage == AggSplitKind::Initial || targets.empty()) {
    std::ranges::transform(*state.aggs, std::back_inserter(outputs), reference_to);
  } else {
    std::ranges::transform(targets, std::back_inserter(outputs), parse_expr);
  }
  if (having != "null") state.having = parse_expr(having);
  return json::to_string(state);
}

std::string Aggregation::result(size_t column) const {
  // at() throws for a column beyond the last aggregate.
  return json::to_string(reference_to(aggregates_of(*this, AggSplitKind::Simple).at(column)));
}

std::string Aggregation::simple(const std::string& input) const {
  return node("SimpleHashAggregation", state(AggSplitKind::Simple), input);
}

std::string Aggregation::partial(const std::string& input) const {
  // Does not go through node(), because the target list gives the types of results and not those
  // of serialized states.
  return task(fmt::format(R"({{"type":"PartialHashAggregation","state":{}}})", state(AggSplitKind::Initial)), {input},
              partial_layout());
}

std::string Aggregation::final(const std::string& partial_input) const {
  return node("FinalHashAggregation", state(AggSplitKind::Final), partial_input);
}

std::string Aggregation::partitioned(const std::string& input, const std::vector<ColumnType>& layout,
                                     AggSplitKind stage) const {
  return node("PartitionedHashAggregation", state(stage), input, R"(,"input_layout":)" + json::to_string(layout));
}

std::string Aggregation::spilling(const std::string& input, uint64_t nbuckets, uint64_t work_mem,
                                  AggSplitKind stage) const {
  return node("HugePartitionedHashAggregation", state(stage), input,
              fmt::format(R"(,"nbuckets":{},"work_mem":{})", nbuckets, work_mem));
}

}  // namespace velmora::test
