/*
 * Converts between rows, key images and tuples. An image holds the parts of a key one after
 * another, each store_length bytes long: a null byte if the column is nullable, a length if it is
 * a string, then room for the full width. read_part(), write_part() and the sum in KEY_PART_INFO
 * have to agree on this. An image may end after any part and is then a key prefix.
 */
#include "host/key.h"

#include "compare.h"

namespace velmora::host {
namespace {

using StringLength = uint16_t;

dfield_t read_part(const KEY_PART_INFO& part, const char* image) {
  // The increment passes the null byte for values that are not null, too.
  if (part.column->nullable && *image++) return dfield_t::null();
  if (!part.column->is_string()) return {image, part.column->width};
  return {image + sizeof(StringLength), read_unaligned<StringLength>(image)};
}

void write_part(const KEY_PART_INFO& part, dfield_t value, char* image) {
  char* const end = image + part.store_length;
  if (part.column->nullable) *image++ = static_cast<char>(value.is_null());
  if (part.column->is_string()) {
    write_unaligned<StringLength>(image, value.size);
    image += sizeof(StringLength);
  }
  image += value.bytes().copy(image, value.size);
  // Clears what a short or null value leaves unused, so no old bytes remain in the image.
  if (image != end) std::memset(image, 0, end - image);
}

}  // namespace

// A nullable string of width 40 takes 1 + 2 + 40 = 43 bytes.
KEY_PART_INFO::KEY_PART_INFO(const ColumnDef& definition, unsigned number)
    : column(&definition),
      col_no(number),
      store_length(definition.nullable + (definition.is_string() ? sizeof(StringLength) : 0) + definition.width) {}

void key_copy(char* image, const Row& row, const KEY& key, unsigned length) {
  for (size_t i = 0, offset = 0; offset < length; offset += key.key_part[i++].store_length) {
    write_part(key.key_part[i], row[key.key_part[i].col_no].value(), image + offset);
  }
}

int key_cmp(const Row& row, const KEY& key, std::string_view image) {
  dtuple_t values;
  row_sel_convert_mysql_key_to_innobase(values, key, image);
  for (size_t i = 0; i < values.size(); ++i) {
    const KEY_PART_INFO& part = key.key_part[i];
    if (const int order = compare_values(*part.column, row[part.col_no].value(), values[i])) return order;
  }
  return 0;
}

// The tuple points into the image, which has to outlive it.
void row_sel_convert_mysql_key_to_innobase(dtuple_t& tuple, const KEY& key, std::string_view image) {
  tuple.clear();
  for (size_t i = 0, offset = 0; offset < image.size(); offset += key.key_part[i++].store_length) {
    tuple.push_back(read_part(key.key_part[i], &image[offset]));
  }
}

}  // namespace velmora::host
