/*
 * Decides which columns of one input a join has to store, and converts between input blocks,
 * stored records and sparse blocks. The constructor derives the stored columns from the join's
 * expressions, and `make_record`, `images` and `gather` all rely on that order, with the key
 * images last. Gathered columns return to their input positions, so that expressions can use their
 * attribute numbers unchanged.
 */
#include "plan/hashjoin/join_side.h"

#include "plan/frame/declared_types.h"

namespace velmora {
namespace {

/// The attribute numbers of one side that an expression over pairs of rows reads.
std::set<uint64_t> collect_columns(const Quals& expression, VarKind side) {
  std::set<uint64_t> attrnos;
  if (expression) scalar_tree_walk(**expression, side == VarKind::OuterVar, attrnos);
  return attrnos;
}

/// The attribute numbers of one side that "other_clauses" and "target_list" read.
std::set<uint64_t> collect_output_columns(const HashJoinState& join, VarKind side) {
  ExprList expressions = join.target_list.value_or(ExprList());
  if (join.other_clauses) expressions.push_back(*join.other_clauses);
  std::set<uint64_t> attrnos;
  for (const Expr& expression : expressions) {
    for_each_variable(*expression, [&](const Variable& variable) {
      // The result of a semi or anti join has no inner columns, so its variables count as outer
      // whatever side they name.
      const VarKind read = is_semi_or_anti(join.jointype) ? VarKind::OuterVar : variable.varno();
      if (read == side) attrnos.insert(variable.attrno());
    });
  }
  return attrnos;
}

// True only for the row numbers 0, 1, 2 and so on in order. For 0, 2, 1 the differences are 0, 3
// and 3, so a mere permutation fails.
bool is_every_row_once(std::span<const uint32_t> rows, size_t row_count) {
  if (rows.size() != row_count) return false;
  uint32_t differences = 0;
  for (uint32_t index = 0; const uint32_t row : rows) differences |= row ^ index++;
  return differences == 0;
}

}  // namespace

JoinSide::JoinSide(const HashJoinState& join, const JoinKey& key, VarKind side)
    : key_(key),
      clauses_(side == VarKind::OuterVar ? join.probeclauses : join.hashclauses),
      is_outer_(side == VarKind::OuterVar),
      declared_(is_outer_ ? join.outerattrs : join.innerattrs) {
  input_columns_ = declared_.size();
  outputs_whole_rows_ = !join.target_list && (is_outer_ || !is_semi_or_anti(join.jointype));

  const std::set<uint64_t> tested = collect_columns(join.join_clauses, side);
  const std::set<uint64_t> output = collect_output_columns(join, side);
  for (size_t position = 0; position < declared_.size(); ++position) {
    // Attribute numbers start at 1 and positions at 0. If the join clauses read attribute 2 of
    // four and the output reads attribute 4, positions 1 and 3 are stored, and key images, if
    // there are any, become column 2 of the record.
    const StoredColumn column{position, tested.contains(position + 1),
                              outputs_whole_rows_ || output.contains(position + 1)};
    if (!column.for_join_clauses && !column.for_output) continue;
    columns_.push_back(column);
    meta_.push_back(declared_[position]);
  }
  if (!key.hash_decides()) meta_.push_back(ColumnType::BINARY);
}

Result<KeyedRows> JoinSide::make_record(const DataBlock& block, std::span<const Collation* const> collations,
                                        ScalarParams params) const {
  // The types are checked first, since the columns are then taken by position and filed under the
  // declared types.
  TRY(check_declared_types(block, declared_,
                           is_outer_ ? "the outer input of a HashJoin" : "the inner input of a HashJoin"));
  RowKeys keys = TRY(key_.compute(clauses_, collations, block, params));
  std::vector<Column> stored;
  stored.reserve(meta_.size());
  for (const StoredColumn& column : columns_) stored.push_back(block.column(column.position));
  // The images go last, where `meta_` declares them and `images` looks for them.
  if (keys.images) stored.push_back(*std::move(keys.images));
  return KeyedRows{{std::move(keys.hashes), DataBlock::from_columns(std::move(stored))}, std::move(keys.has_key)};
}

const BinaryArray* JoinSide::images(const DataBlock& stored) const {
  return key_.hash_decides() ? nullptr : &stored.column(columns_.size()).as_binary();
}

SparseDataBlock JoinSide::gather(const DataBlock& stored, std::span<const uint32_t> rows, Use use) const {
  // Columns that this use does not read stay empty, and `tuples` gives the row count even if no
  // column is filled.
  SparseDataBlock block{.columns = std::vector<std::optional<Column>>(input_columns_), .tuples = rows.size()};
  // A join along a foreign key matches each outer row once, and then its columns pass uncopied.
  const bool is_whole = is_every_row_once(rows, stored.num_rows());
  const RowIndexes indexes(rows);
  for (size_t index = 0; index < columns_.size(); ++index) {
    const StoredColumn& column = columns_[index];
    if (!(use == Use::Output ? column.for_output : column.for_join_clauses)) continue;
    block.columns[column.position] = is_whole ? stored.column(index) : stored.column(index).permute(indexes);
  }
  return block;
}

}  // namespace velmora
