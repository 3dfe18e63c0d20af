// What keys are made of, for shuffles, grouping, de-duplication and joins: row hashes and the images of text.
//
// Values that compare equal hash alike: integers of any width, floats of either width, 0.0 and -0.0, decimals in either
// form and at any scale, and texts that their collation calls equal. NULL hashes as one fixed value. Every bit of a
// hash is usable. Hashes are not stable between versions, so they must not outlive the process.
#pragma once

#include <cstdint>
#include <span>

#include "column/column.h"

namespace velmora {

/// The hashes of `rows` rows of no columns yet. Different seeds give unrelated hashes, which is what it takes to split
/// a partition that an earlier hash has made.
MutableBuffer<uint64_t> initial_hashes(size_t rows, uint64_t seed = 0);

/// Mixes each row of a key column into its hash; the order of the columns matters. `collation` may be null, and counts
/// only for BINARY. A text under a collation hashes as its image does without one. Under one seed, the
/// values of a single integer column of one width never collide.
void hash_column(const Column& column, const Collation* collation, std::span<uint64_t> hashes);

/// A column whose rows are equal bit for bit exactly where those of `column` compare equal, with the same NULLs: the
/// images of text under `collation`, 0.0 for -0.0, and anything else as it is. It shares what it does not change.
/// Fails when the images would not fit in one column.
Result<Column> key_images(const Column& column, const Collation* collation);

}  // namespace velmora
