#include "btree_write.h"

#include <algorithm>
#include <shared_mutex>
#include <string>
#include <vector>

#include "record_builder.h"

namespace velmora::host {
namespace {

/// The records that a page is to hold.
class PageImage {
 public:
  /// Those of `page` without the one that has `key`, and with `record` in its place unless that is empty.
  PageImage(const dict_index_t& index, const Page& page, const dtuple_t& key, std::string_view record)
      : old_body_(page.body.begin(), page.body.end()) {
    for (size_t i = 0; i < page.n_recs; ++i) {
      records_.push_back(index.layout_of(page).bytes_of(old_body_.data() + (page.rec(i) - page.body.data())));
    }
    const auto place = records_.erase(records_.begin() + page_cur_search(index, page, key, PAGE_CUR_GE).index(),
                                      records_.begin() + page_cur_search(index, page, key, PAGE_CUR_G).index());
    if (!record.empty()) records_.insert(place, record);
    for (const std::string_view each : records_) size_ += each.size() + Page::kSlotSize;
  }

  std::span<const std::string_view> records() const { return records_; }
  size_t size() const { return size_; }

  /// How many records make up the first half of the bytes.
  size_t half() const {
    size_t count = 0;
    for (size_t bytes = 0; bytes < size_ / 2; ++count) bytes += records_[count].size() + Page::kSlotSize;
    return count;
  }

 private:
  std::vector<char> old_body_;
  std::vector<std::string_view> records_;
  size_t size_ = 0;
};

/// Holds the index latch exclusively, so that it may split pages.
class TreeEditor {
 public:
  explicit TreeEditor(dict_index_t& index) : tree_(index.lock), index_(index) {}

  void put(std::string_view record, uint16_t level, trx_id_t writer) {
    const RecordLayout& layout = level == 0 ? index_.leaf : index_.node_pointer;
    const dtuple_t key = layout.key_of(record.data(), index_.n_unique_in_tree);
    Page& page = mtr_.x_latch(btr_descend(index_, key, PAGE_CUR_LE, level));
    page.max_trx_id = std::max(page.max_trx_id, writer);
    const PageImage image(index_, page, key, record);
    if (image.size() <= index_.table->page_capacity) return page.assign(image.records());
    if (page.number == dict_index_t::kRootPage) return split_root(page, image);

    RecordBuilder builder(*index_.table);
    put(builder.build_node_pointer(index_, split(page, image)), level + 1, writer);
  }

 private:
  Page& new_page_like(const Page& model) {
    Page& page = mtr_.x_latch(index_.pages.init(index_.pages.allocate(1), model.level));
    page.max_trx_id = model.max_trx_id;
    return page;
  }

  /// Shares the records between `left` and a new right neighbour, which it gives.
  Page& split(Page& left, const PageImage& image) {
    Page& right = new_page_like(left);
    right.prev = left.number;
    right.next = std::exchange(left.next, right.number);
    if (right.next != kNoPage) index_.pages[right.next].prev = right.number;
    left.assign(image.records().first(image.half()));
    right.assign(image.records().subspan(image.half()));
    return right;
  }

  /// The root keeps its page number, so the tree grows below it.
  void split_root(Page& root, const PageImage& image) {
    Page& left = new_page_like(root);
    const Page& right = split(left, image);
    RecordBuilder left_pointer(*index_.table), right_pointer(*index_.table);
    ++root.level;
    root.assign({{left_pointer.build_node_pointer(index_, left), right_pointer.build_node_pointer(index_, right)}});
  }

  std::unique_lock<IndexLatch> tree_;
  dict_index_t& index_;
  mtr_t mtr_;
};

/// False when the leaf would overflow.
bool change_leaf(dict_index_t& index, const dtuple_t& key, std::string_view record, trx_id_t writer) {
  const std::shared_lock tree(index.lock);
  mtr_t mtr;
  Page& leaf = mtr.x_latch(btr_descend(index, key, PAGE_CUR_LE, 0));
  const PageImage image(index, leaf, key, record);
  if (image.size() > index.table->page_capacity) return false;
  leaf.max_trx_id = std::max(leaf.max_trx_id, writer);
  leaf.assign(image.records());
  return true;
}

}  // namespace

void btr_put(dict_index_t& index, std::string_view record, trx_id_t writer) {
  if (!change_leaf(index, index.key_of(record.data()), record, writer)) TreeEditor(index).put(record, 0, writer);
}

void btr_erase(dict_index_t& index, const dtuple_t& key) { change_leaf(index, key, {}, 0); }

}  // namespace velmora::host
