// The key on which the two sides of a hash join meet. Keys are equal when the byte images of all their parts are, so
// nothing is converted, and the two sides' parts at each position are of one type (a plan is refused otherwise). A key
// with a NULL part is NULL and equals nothing.
#pragma once

#include <optional>
#include <vector>

#include "plan/hashjoin/hash_join_state.h"

namespace velmora {

/// The keys of the rows of one block.
struct RowKeys {
  Buffer<uint64_t> hashes;
  std::optional<Column> images;  // BINARY. Absent where the hashes decide.
  Validity has_key;
};

/// The collations of one side's key parts, one for each of `clauses`: null for plain bytes.
std::vector<const Collation*> key_collations(const HashJoinState& join, const ExprList& clauses);

class JoinKey {
 public:
  explicit JoinKey(const HashJoinState& join);

  /// Integer keys of up to 64 bits in all hash one to one, so they are neither stored nor compared.
  bool hash_decides() const { return form_ == Form::Word; }

  /// `clauses` are those of the block's side of the join, and `collations` those of `key_collations` for them.
  Result<RowKeys> compute(const ExprList& clauses, std::span<const Collation* const> collations, const DataBlock& block,
                          ScalarParams params) const;

 private:
  /// How the parts are put together.
  enum class Form : uint8_t {
    Word,       // in one integer
    Fixed,      // back to back, each part of one width
    Delimited,  // each after its length, if there are several
  };

  static Form choose_form(const ExprList& clauses);

  Form form_;
};

}  // namespace velmora
