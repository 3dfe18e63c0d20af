/*
 * Collects values by column number and writes them as one index's record. User columns hold
 * borrowed pointers, while system columns point for good into system_values_, so setting one
 * changes just the integer behind it. A build first decides which strings leave the record, which
 * also fixes its size, and then fills in the fields.
 */
#include "record_builder.h"

#include <bit>
#include <stdexcept>

namespace velmora::host {

RecordBuilder::RecordBuilder(dict_table_t& table)
    : table_(table), values_(table.columns.size()), is_external_(table.columns.size()) {
  static_assert(std::endian::native == std::endian::little, "a narrow system column is the start of its value");
  for (size_t i = 0; i < system_values_.size(); ++i) {
    const size_t col_no = table.n_user_columns + i;
    values_[col_no] = {reinterpret_cast<const char*>(&system_values_[i]), table.columns[col_no].width};
  }
}

void RecordBuilder::set(const Row& row) {
  for (size_t col_no = 0; col_no < row.size(); ++col_no) values_[col_no] = row[col_no].value();
}

void RecordBuilder::set(const RecordLayout& layout, const rec_t* rec) {
  for (const RecordField& field : layout.fields()) {
    const dfield_t value = field.value_in(rec);
    if (field.col_no < table_.n_user_columns) {
      values_[field.col_no] = value;
    } else {
      // Copied rather than borrowed, because values_ must keep pointing at system_values_ for
      // later calls that set the integer alone.
      std::memcpy(&system_values_[field.col_no - table_.n_user_columns], value.data, value.size);
    }
  }
}

void RecordBuilder::set(dict_table_t::SystemColumn column, uint64_t value) { system_values_[column] = value; }

size_t RecordBuilder::choose_external(const RecordLayout& layout) {
  size_t size = layout.fixed_size();
  for (const RecordField& field : layout.fields()) {
    is_external_[field.col_no] = false;
    if (field.column->is_string()) size += values_[field.col_no].size;
  }
  // With three records to a page, both halves of a split always fit.
  while (size + Page::kSlotSize > table_.page_capacity / 3) {
    const RecordField* longest = nullptr;
    // A string no longer than the dfield_t that would replace it gains nothing by moving out.
    // Starting from that size means that each pass shrinks the record, so the loop ends or throws.
    // If a dfield_t takes 16 bytes, moving out a string of 1000 saves 984.
    size_t longest_size = sizeof(dfield_t);
    for (const RecordField& field : layout.fields()) {
      if (!field.column->is_string() || is_external_[field.col_no]) continue;
      if (values_[field.col_no].size <= longest_size) continue;
      longest = &field;
      longest_size = values_[field.col_no].size;
    }
    if (!longest) throw std::runtime_error("the row is too large for a page");
    is_external_[longest->col_no] = true;
    size -= longest_size - sizeof(dfield_t);
  }
  return size;
}

std::string_view RecordBuilder::build(const RecordLayout& layout, char flags) {
  // Zeroing clears the null bits, so the loop below just sets those it needs.
  record_.assign(choose_external(layout), 0);
  char* rec = record_.data();
  rec[0] = flags;
  size_t end = layout.fixed_size();
  for (const RecordField& field : layout.fields()) {
    const dfield_t value = values_[field.col_no];
    if (value.is_null()) rec[field.null_offset] = static_cast<char>(rec[field.null_offset] | field.null_mask);
    if (!field.column->is_string()) {
      value.bytes().copy(rec + field.offset, value.size);
    } else if (is_external_[field.col_no]) {
      StableHeap& heap = table_.external_strings;
      write_unaligned(rec + end, dfield_t{heap[heap.add(value.bytes())], value.size});
      end += sizeof(dfield_t);
      // The end counts the dfield_t, not the string's own length, and the kExternal bit tells
      // readers which of the two lies there.
      write_unaligned<uint16_t>(rec + field.offset, end | RecordField::kExternal);
    } else {
      end += value.bytes().copy(rec + end, value.size);
      write_unaligned<uint16_t>(rec + field.offset, end);
    }
  }
  return record_;
}

std::string_view RecordBuilder::build_node_pointer(const dict_index_t& index, const Page& child) {
  set(index.layout_of(child), child.rec(0));
  set(dict_table_t::kChildPage, child.number);
  // A page without a left neighbour is the first on its level, so its node pointer is flagged as
  // the minimum.
  return build(index.node_pointer, child.prev == kNoPage ? kRecMinimum : 0);
}

}  // namespace velmora::host
