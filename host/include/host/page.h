// B-tree pages, the memory they live in, and the mini-transactions that latch them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "host/latch.h"
#include "host/record.h"

namespace velmora::host {

class MappedMemory;

using page_no_t = uint32_t;
using trx_id_t = uint32_t;

inline constexpr page_no_t kNoPage = ~page_no_t{0};
inline constexpr size_t kPageSize = 16 * 1024;

/// The body holds the 16-bit offsets of the records, then the records, both in key order. A reader needs the page's
/// latch; the index latch alone is enough for `level`, `prev` and all of a page above the leaves.
struct Page {
  static constexpr size_t kCapacity = kPageSize - 32 - kRecordPadding;
  static constexpr size_t kSlotSize = sizeof(uint16_t);

  mutable PageLatch latch;
  page_no_t number = kNoPage;
  page_no_t prev = kNoPage;
  page_no_t next = kNoPage;
  /// Counts changes, so that a stored position can tell whether it still holds.
  uint32_t modify_clock = 0;
  /// No later transaction has changed a record of this page.
  trx_id_t max_trx_id = 0;
  /// 0 for a leaf.
  uint16_t level = 0;
  uint16_t n_recs = 0;
  bool has_delete_marks = false;
  alignas(4) std::array<char, kCapacity + kRecordPadding> body;

  bool is_leaf() const { return level == 0; }
  /// The user record of that index, from 0.
  const rec_t* rec(size_t index) const { return &body[read_unaligned<uint16_t>(&body[index * kSlotSize])]; }
  /// Replaces the records. They must fit, and lie elsewhere.
  void assign(std::span<const std::string_view> records);
};
static_assert(sizeof(Page) == kPageSize);

/// A position in a latched page: the infimum, a user record, or the supremum.
class PageCursor {
 public:
  PageCursor() = default;
  /// `index` is that of a user record, -1 for the infimum or their count for the supremum.
  PageCursor(const Page& page, int index) : page_(&page), index_(index) {}

  const Page& page() const { return *page_; }
  int index() const { return index_; }
  bool is_infimum() const { return index_ < 0; }
  bool is_supremum() const { return index_ >= page_->n_recs; }
  const rec_t* rec() const { return page_->rec(index_); }
  void move_to_next() { ++index_; }
  void move_to_prev() { --index_; }

 private:
  const Page* page_ = nullptr;
  int index_ = 0;
};

/// The pages of one index, by number. Pages never move and are freed only with the store.
class PageStore {
 public:
  PageStore();
  ~PageStore();

  Page& operator[](page_no_t number) const { return extents_[number / kPagesPerExtent][number % kPagesPerExtent]; }
  page_no_t size() const { return size_; }
  /// Adds `count` pages with consecutive numbers and gives the first number; each then needs `init`. One thread at a
  /// time, but beside any number of readers.
  page_no_t allocate(size_t count);
  Page& init(page_no_t number, uint16_t level);

 private:
  /// As many as make a huge page of the processor.
  static constexpr page_no_t kPagesPerExtent = 128;
  static constexpr size_t kMaxExtents = 1 << 16;

  std::vector<MappedMemory> memory_;
  /// Of fixed size, since readers use it without a latch.
  std::unique_ptr<Page*[]> extents_;
  size_t n_extents_ = 0;
  page_no_t size_ = 0;
};

/// A mini-transaction: the page latches that a thread holds, released at `commit` or destruction. Pages of one level
/// are latched from left to right, and those of a secondary index before those of the clustered one.
class mtr_t {
 public:
  mtr_t() = default;
  mtr_t(const mtr_t&) = delete;
  mtr_t& operator=(const mtr_t&) = delete;
  ~mtr_t() { commit(); }

  const Page& s_latch(const Page& page);
  Page& x_latch(Page& page);
  void release(const Page& page);

  /// Stays valid until a latch that was taken before it is released.
  size_t get_savepoint() const { return latches_.size(); }
  /// Releases what was latched after the savepoint.
  void release_to_savepoint(size_t savepoint);
  /// Releases everything; the mini-transaction can be used again.
  void commit() { release_to_savepoint(0); }

 private:
  struct Held {
    const Page* page;
    bool exclusive;

    void unlock() const { exclusive ? page->latch.x_unlock() : page->latch.s_unlock(); }
  };

  std::vector<Held> latches_;
};

}  // namespace velmora::host
