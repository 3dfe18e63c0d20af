/*
 * Lists the kinds of aggregate in one constant table and finds them in two ways. make_aggfn and
 * make_any_aggfn go by signature, through make_kind, to build an aggregate from a call; registry()
 * goes by tag, to read one from JSON. Each row ties both texts to one implementation, so the two
 * ways agree on what a kind is.
 */
#include "plan/aggregate/aggfun.h"

#include "plan/aggregate/functions/agg_any.h"
#include "plan/aggregate/functions/agg_avg.h"
#include "plan/aggregate/functions/agg_count.h"
#include "plan/aggregate/functions/agg_decimal.h"
#include "plan/aggregate/functions/agg_maxmin.h"
#include "plan/aggregate/functions/agg_sum.h"
#include "plan/aggregate/functions/aggregate_kind.h"

namespace velmora {
namespace {

// One row of the catalogue. Both functions are handed the tag because rows can share an
// implementation: all the counts use AggregateCount, and only the tag tells them apart.
struct KindEntry {
  std::string_view signature;
  std::string_view tag;
  NewAggregate (*make)(std::string_view tag, const ScalarAggref& aggref);
  Result<Aggregate> (*read)(std::string_view tag, const json::Value& in);
};

// Takes both function pointers from the same Core, so that building and reading a kind cannot end
// in different implementations.
template <class Core>
constexpr KindEntry kind(std::string_view signature, std::string_view tag) {
  return {signature, tag, AggregateKind<Core>::make, AggregateKind<Core>::read};
}

using enum ColumnType;
using enum Extreme;

// Signatures have to be unique, as the search stops at the first match. Tags are what JSON is
// matched against, so uneven spellings such as CountTimeStamp beside AnyTimestamp must be kept for
// documents that use them. Only count and any cover all column types: max(date), for example, has
// no row and gives null.
constexpr KindEntry AGG_FN_MAP[] = {
    kind<AggregateCount>("count()", "CountStar"),
    kind<AggregateCount>("count(int2)", "CountInt2"),
    kind<AggregateCount>("count(int4)", "CountInt4"),
    kind<AggregateCount>("count(int8)", "CountInt8"),
    kind<AggregateCount>("count(float4)", "CountFloat4"),
    kind<AggregateCount>("count(float8)", "CountFloat8"),
    kind<AggregateCount>("count(bool)", "CountBool"),
    kind<AggregateCount>("count(date)", "CountDate"),
    kind<AggregateCount>("count(time)", "CountTime"),
    kind<AggregateCount>("count(timestamp)", "CountTimeStamp"),
    kind<AggregateCount>("count(timestamptz)", "CountTimeStampTz"),
    kind<AggregateCount>("count(interval)", "CountInterval"),
    kind<AggregateCount>("count(binary)", "CountText"),
    kind<AggregateCount>("count(numeric)", "CountDecimal"),

    kind<AggregateMaxMin<INT2, Max>>("max(int2)", "MaxInt2"),
    kind<AggregateMaxMin<INT4, Max>>("max(int4)", "MaxInt4"),
    kind<AggregateMaxMin<INT8, Max>>("max(int8)", "MaxInt8"),
    kind<AggregateMaxMin<FLOAT4, Max>>("max(float4)", "MaxFloat4"),
    kind<AggregateMaxMin<FLOAT8, Max>>("max(float8)", "MaxFloat8"),
    kind<AggregateDecimalMaxMin<Max>>("max(numeric)", "MaxDecimal"),

    kind<AggregateMaxMin<INT2, Min>>("min(int2)", "MinInt2"),
    kind<AggregateMaxMin<INT4, Min>>("min(int4)", "MinInt4"),
    kind<AggregateMaxMin<INT8, Min>>("min(int8)", "MinInt8"),
    kind<AggregateMaxMin<FLOAT4, Min>>("min(float4)", "MinFloat4"),
    kind<AggregateMaxMin<FLOAT8, Min>>("min(float8)", "MinFloat8"),
    kind<AggregateDecimalMaxMin<Min>>("min(numeric)", "MinDecimal"),

    kind<AggregateSum<INT2, int64_t>>("sum(int2)", "SumInt2"),
    kind<AggregateSum<INT4, int64_t>>("sum(int4)", "SumInt4"),
    kind<AggregateSum<INT8, __int128>>("sum(int8)", "SumInt8"),
    kind<AggregateSum<FLOAT4, float>>("sum(float4)", "SumFloat4"),
    kind<AggregateSum<FLOAT8, double>>("sum(float8)", "SumFloat8"),
    kind<AggregateDecimalSum>("sum(numeric)", "SumDecimal"),

    kind<AggregateAvg<INT2, int64_t>>("avg(int2)", "AvgInt2"),
    kind<AggregateAvg<INT4, int64_t>>("avg(int4)", "AvgInt4"),
    kind<AggregateAvg<INT8, __int128>>("avg(int8)", "AvgInt8"),
    kind<AggregateAvg<FLOAT4, double>>("avg(float4)", "AvgFloat4"),
    kind<AggregateAvg<FLOAT8, double>>("avg(float8)", "AvgFloat8"),
    kind<AggregateDecimalAvg>("avg(numeric)", "AvgDecimal"),

    kind<AggregateAny<BOOL>>("any(bool)", "AnyBool"),
    kind<AggregateAny<INT2>>("any(int2)", "AnyInt2"),
    kind<AggregateAny<INT4>>("any(int4)", "AnyInt4"),
    kind<AggregateAny<INT8>>("any(int8)", "AnyInt8"),
    kind<AggregateAny<FLOAT4>>("any(float4)", "AnyFloat4"),
    kind<AggregateAny<FLOAT8>>("any(float8)", "AnyFloat8"),
    kind<AggregateAny<DATE>>("any(date)", "AnyDate"),
    kind<AggregateAny<TIME>>("any(time)", "AnyTime"),
    kind<AggregateAny<TIMESTAMP>>("any(timestamp)", "AnyTimestamp"),
    kind<AggregateAny<TIMESTAMPTZ>>("any(timestamptz)", "AnyTimestampTz"),
    kind<AggregateAny<INTERVAL>>("any(interval)", "AnyInterval"),
    kind<AggregateDynAny>("any(binary)", "AnyText"),
    kind<AggregateDecimalAny>("any(numeric)", "AnyDecimal"),
};

/// By ColumnType.
constexpr std::string_view kTypeWords[] = {"bool", "int2", "int4",      "int8",        "float4",   "float8", "numeric",
                                           "date", "time", "timestamp", "timestamptz", "interval", "binary"};

// Compares the whole signature exactly, without regard for case or spacing variants. What is
// passed on is the entry's own tag, which has static storage, so `signature` may be a temporary.
NewAggregate make_kind(std::string_view signature, const ScalarAggref& aggref) {
  const auto* entry = std::ranges::find(AGG_FN_MAP, signature, &KindEntry::signature);
  return entry != std::end(AGG_FN_MAP) ? entry->make(entry->tag, aggref) : nullptr;
}

}  // namespace

// Built once, on first use, with concurrent first calls waiting for each other. It is allocated
// and never deleted, so it can still be used while other static objects are destroyed at exit.
json::Registry<AggregateFunction>& AggregateFunction::registry() {
  static auto* const registry = [] {
    auto* kinds = new json::Registry<AggregateFunction>();
    for (const KindEntry& entry : AGG_FN_MAP) {
      // The captured reference is to an element of AGG_FN_MAP, which outlives the reader. If the
      // loop variable were a copy, the reference would dangle after its iteration.
      kinds->add(entry.tag, [&entry](const json::Value& in) { return entry.read(entry.tag, in); });
    }
    return kinds;
  }();
  return *registry;
}

NewAggregate make_aggfn(const ScalarAggref& aggref) { return make_kind(aggref.signature, aggref); }

NewAggregate make_any_aggfn(Expr argument, uint64_t aggno) {
  ScalarAggref aggref;
  aggref.signature = "any";
  aggref.aggno = aggno;
  // Read here because `argument` is moved away below; the signature is then made from result_type.
  aggref.result_type = argument->typ();
  aggref.location = -1;
  // One slot for the one argument, with no collation in it.
  aggref.input_collation = {std::nullopt};
  aggref.arguments = {std::move(argument)};
  // The signature in the call is the bare "any", so the lookup needs this composed one: an INT4
  // argument gives "any(int4)". Every word in kTypeWords has an any() row. A new column type needs
  // both, with the word at its enumerator's position, or this returns null or reads past the
  // table.
  return make_kind(fmt::format("any({})", kTypeWords[std::to_underlying(aggref.result_type)]), aggref);
}

}  // namespace velmora
