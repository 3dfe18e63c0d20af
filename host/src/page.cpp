/*
 * Fills pages with records, provides the memory for pages and tracks the latches of an mtr_t.
 * PageStore hands out numbers with allocate(), and init() then constructs the page behind a
 * number. An mtr_t lists its latches in the order they were taken, which is what savepoints count
 * on.
 */
#include "host/page.h"

#include <algorithm>
#include <new>

#include "mapped_memory.h"

namespace velmora::host {

// The body starts with one slot per record, holding its 16-bit offset, and the records follow in
// the same order. They must fit into the body and must not lie in it, since it is overwritten
// while they are copied.
void Page::assign(std::span<const std::string_view> records) {
  ++modify_clock;
  n_recs = records.size();
  has_delete_marks = false;
  size_t end = records.size() * kSlotSize;
  for (char* slot = body.data(); const std::string_view record : records) {
    write_unaligned<uint16_t>(slot, end);
    slot += kSlotSize;
    end += record.copy(&body[end], record.size());
    has_delete_marks |= rec_get_deleted_flag(record.data());
  }
}

PageStore::PageStore() : extents_(std::make_unique_for_overwrite<Page*[]>(kMaxExtents)) {}

PageStore::~PageStore() = default;

page_no_t PageStore::allocate(size_t count) {
  constexpr size_t kExtentSize = kPagesPerExtent * kPageSize;
  // Rounded up, so later calls first use what is left of the last extent.
  const size_t n_extents = (size_ + count + kPagesPerExtent - 1) / kPagesPerExtent;
  if (n_extents > kMaxExtents) throw std::bad_alloc();
  if (n_extents > n_extents_) {
    // One extent more than needed leaves room to align them.
    const MappedMemory& memory = memory_.emplace_back((n_extents - n_extents_ + 1) * kExtentSize);
    if (n_extents > 1) memory.prefer_huge_pages();
    void* start = memory.data();
    size_t room = memory.size();
    auto* pages = static_cast<Page*>(std::align(kExtentSize, kExtentSize, start, room));
    for (; n_extents_ < n_extents; pages += kPagesPerExtent) extents_[n_extents_++] = pages;
  }
  // Returns the first of count consecutive numbers.
  return std::exchange(size_, size_ + count);
}

Page& PageStore::init(page_no_t number, uint16_t level) {
  Page& page = *new (&(*this)[number]) Page;
  page.number = number;
  page.level = level;
  return page;
}

const Page& mtr_t::s_latch(const Page& page) {
  // Listed before it is locked: if the list cannot grow, no latch is left held without an entry.
  latches_.push_back({&page, false});
  page.latch.s_lock();
  return page;  // NOLINT(bugprone-return-const-ref-from-parameter): pages are never temporaries
}

Page& mtr_t::x_latch(Page& page) {
  latches_.push_back({&page, true});
  page.latch.x_lock();
  return page;
}

// The page must be latched here. Removing its entry shifts the later ones, so savepoints taken
// after it no longer fit.
void mtr_t::release(const Page& page) {
  const auto held = std::ranges::find(latches_, &page, &Held::page);
  held->unlock();
  latches_.erase(held);
}

// A savepoint is a number of latches to keep; the newest go first.
void mtr_t::release_to_savepoint(size_t savepoint) {
  for (; latches_.size() > savepoint; latches_.pop_back()) latches_.back().unlock();
}

}  // namespace velmora::host
