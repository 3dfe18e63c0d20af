// Key ranges of an index, and cutting one into sub-ranges by a look at the upper levels of the tree.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "cshim/common.h"
#include "host/btree.h"

namespace velmora::storage {

/// A bound of a range. It never changes, so ranges and threads share it.
class Iter {
 public:
  /// No bound.
  Iter() = default;
  /// At a key image, which must outlive the bound.
  Iter(const KEY& key, const key_range& image, bool include);
  /// At a key whose bytes must outlive the bound.
  Iter(const dtuple_t& key, bool include) : tuple_(key), include_(include) {}
  /// At a leaf record, which is copied.
  Iter(const dict_index_t& index, PageCursor cursor, bool include);
  Iter(const Iter&) = delete;

  /// Null when there is no bound.
  const dtuple_t* tuple() const { return tuple_ ? &*tuple_ : nullptr; }
  /// Whether records equal to the tuple belong to the range.
  bool include() const { return include_; }
  /// Only for a bound at a record.
  const btr_pcur_t& pcur() const { return pcur_; }

  /// As a start: the first record of the page that is in range.
  PageCursor first_from(const dict_index_t& index, const Page& page) const;
  /// As an end: the first record of the page that is out of range.
  PageCursor first_beyond(const dict_index_t& index, const Page& page) const;

 private:
  btr_pcur_t pcur_;
  std::optional<dtuple_t> tuple_;
  bool include_ = true;
};

struct Range {
  std::shared_ptr<const Iter> start;
  std::shared_ptr<const Iter> end;
};

/// Sub-ranges that hold the records of `range` between them, in key order. Each starts at a record, inclusively.
///
/// The pages `split_level` below the root are cut into about twice as many pieces as there are threads, along their
/// node pointers. The caller holds the index latch.
std::vector<Range> partition_range(const dict_index_t& index, const Range& range, size_t split_level, size_t n_threads);

}  // namespace velmora::storage
