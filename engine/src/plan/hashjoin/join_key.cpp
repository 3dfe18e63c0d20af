/*
 * Computes the join keys of a block as hashes and, where a hash alone cannot settle equality, as
 * byte images to compare. The form is chosen once from the clause types, and both sides use it, so
 * equal keys give equal hashes. `compute` evaluates the clauses, merges their validities, turns
 * the values into images under their collations, and then packs or concatenates the parts before
 * hashing them. Rows with a NULL part get a hash as well, so callers must consult `has_key`.
 */
#include "plan/hashjoin/join_key.h"

#include <numeric>

#include "column/column_hash.h"
#include "typ/collation.h"

namespace velmora {
namespace {

/// The size of a value's image; 0 if that varies.
size_t image_width(ColumnType type) {
  return visit_native(type, []<class T>() { return std::is_same_v<T, std::string_view> ? 0 : sizeof(T); });
}

bool is_integer(ColumnType type) {
  return visit_native(type, []<class T>() { return std::is_integral_v<T>; });
}

// For a fixed-width value the span points at the argument itself, so it must not outlive that
// variable.
template <class T>
std::span<const char> image_of(const T& value) {
  if constexpr (std::is_same_v<T, std::string_view>) {
    return value;
  } else {
    return {reinterpret_cast<const char*>(&value), sizeof(T)};
  }
}

/// Calls `visit(row, value)` for every row, NULL or not.
template <class Visit>
void for_each_value(const Column& column, Visit visit) {
  column.visit([&](const auto& array) {
    const auto values = array.view();
    for (size_t row = 0, rows = array.len(); row < rows; ++row) visit(row, values[row]);
  });
}

// Shifts the parts into one integer, the first part highest. Two four-byte parts 1 and -1 give
// 4294967296 + 4294967295 = 8589934591. Without the mask, the sign bits of -1 would overwrite the
// part before it. Several parts share eight bytes, so each is narrower than that, and a shift by
// 64 cannot arise.
Column pack_word(std::span<const Column> parts) {
  if (parts.size() == 1) return parts.front();
  MutableBuffer<int64_t> words(parts.front().len(), 0);
  for (const Column& part : parts) {
    for_each_value(part, [out = words.data()]<class T>(size_t row, T value) {
      if constexpr (std::is_integral_v<T> && sizeof(T) < sizeof(int64_t)) {
        constexpr size_t kBits = 8 * sizeof(T);
        out[row] = (out[row] << kBits) | (static_cast<int64_t>(value) & static_cast<int64_t>(low_bits(kBits)));
      }
    });
  }
  return {ColumnType::INT8, PrimitiveArray<int64_t>(words.freeze())};
}

// Lengths keep the borders between parts of varying size apart: "ab", "c" and "a", "bc" would both
// be "abc" without them. A single part of varying size has no such border, and its own bytes serve
// as the key.
Result<Column> concatenate_images(std::span<const Column> parts, bool with_lengths) {
  if (parts.size() == 1 && image_width(parts.front().atttype()) == 0) {
    return Column(ColumnType::BINARY, parts.front().as_binary());
  }
  const size_t rows = parts.front().len();
  const size_t prefix = with_lengths ? sizeof(uint32_t) : 0;
  // First the size of each row's key, and then where its next part goes.
  MutableBuffer<uint64_t> cursors(rows + 1, 0);
  for (const Column& part : parts) {
    for_each_value(part, [prefix, size = cursors.data()](size_t row, auto value) {
      size[row] += prefix + image_of(value).size();
    });
  }
  // The extra last entry starts at 0 and so receives the total: sizes 3, 0 and 5 become 0, 3, 3
  // and 8. The offsets are copied from here before the second pass moves the cursors on.
  std::exclusive_scan(cursors.begin(), cursors.end(), cursors.begin(), uint64_t{0});
  // The offsets of a BINARY column are 32-bit signed integers.
  if (cursors[rows] > INT32_MAX) return internal_error("the join keys of a block take {} bytes", cursors[rows]);
  MutableBuffer<int32_t> offsets(rows + 1);
  std::ranges::transform(cursors, offsets.data(), [](uint64_t offset) { return static_cast<int32_t>(offset); });

  MutableBuffer<char> bytes(cursors[rows]);
  for (const Column& part : parts) {
    for_each_value(part, [prefix, out = bytes.data(), cursor = cursors.data()](size_t row, auto value) {
      const std::span<const char> image = image_of(value);
      const auto length = static_cast<uint32_t>(image.size());
      if (prefix != 0) std::memcpy(out + cursor[row], &length, sizeof(length));
      std::memcpy(out + cursor[row] + prefix, image.data(), image.size());
      cursor[row] += prefix + image.size();
    });
  }
  return Column(ColumnType::BINARY, BinaryArray(offsets.freeze(), bytes.freeze()));
}

}  // namespace

std::vector<const Collation*> key_collations(const HashJoinState& join, const ExprList& clauses) {
  // Names beyond the clauses are unused, and missing ones mean plain bytes: no key part is ever dropped.
  std::vector<const Collation*> collations(clauses.size(), nullptr);
  for (size_t part = 0; part < std::min(clauses.size(), join.collations.size()); ++part) {
    if (const auto& name = join.collations[part]) collations[part] = Collation::get_collation(*name);
  }
  return collations;
}

// Both sides' keys have one type at each position, or the plan was refused, so the hash clauses tell the form.
JoinKey::JoinKey(const HashJoinState& join) : form_(choose_form(join.hashclauses)) {}

// Two four-byte integers fill eight bytes and make a word. An eight-byte and a four-byte one take
// twelve and are stored back to back, as is a lone floating-point key. One part of varying size
// makes the whole key delimited.
JoinKey::Form JoinKey::choose_form(const ExprList& clauses) {
  size_t total_width = 0;
  bool all_integers = true;
  for (const Expr& clause : clauses) {
    const size_t width = image_width(clause->typ());
    if (width == 0) return Form::Delimited;
    total_width += width;
    all_integers &= is_integer(clause->typ());
  }
  return all_integers && total_width <= sizeof(int64_t) ? Form::Word : Form::Fixed;
}

Result<RowKeys> JoinKey::compute(const ExprList& clauses, std::span<const Collation* const> collations,
                                 const DataBlock& block, ScalarParams params) const {
  if (clauses.empty()) return internal_error("a hash join needs at least one key");
  check(collations.size() == clauses.size(), "{} collations for {} key parts", collations.size(), clauses.size());
  const ScalarExecState state(SlotColumns{block}, params);
  RowKeys keys;
  std::vector<Column> parts;
  for (const Expr& clause : clauses) {
    const Column values = TRY(eval_column(*clause, state, nullptr, clause->typ(), block.num_rows()));
    // A key is valid only where all its parts are. Without a NULL in the block, `has_key` keeps
    // its initial state.
    if (values.null_count() != 0) keys.has_key = combine_validities(keys.has_key, values.validity());
    // The number of parts pushed so far is the position of this clause, and so of its collation.
    parts.push_back(TRY(key_images(values, collations[parts.size()])));
  }
  if (!hash_decides()) keys.images = TRY(concatenate_images(parts, form_ == Form::Delimited && parts.size() > 1));
  MutableBuffer<uint64_t> hashes = initial_hashes(block.num_rows());
  hash_column(keys.images ? *keys.images : pack_word(parts), nullptr, hashes.span());
  keys.hashes = hashes.freeze();
  return keys;
}

}  // namespace velmora
