// Keys as the SQL layer sees them, and key images.
//
// An image is the key's leading parts one after the other, each of its full `store_length`: a NULL byte if the column
// is nullable, then the stored value; a string has a 16-bit length before it and zeros after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/field.h"
#include "host/record.h"

namespace velmora::host {

struct dict_index_t;

struct KEY_PART_INFO {
  const ColumnDef* column;
  unsigned col_no;
  unsigned store_length;

  KEY_PART_INFO(const ColumnDef& definition, unsigned number);
};

inline constexpr unsigned HA_NOSAME = 1;

struct KEY {
  std::string name;
  unsigned flags = 0;
  unsigned user_defined_key_parts = 0;
  /// The declared parts; in a key that is not unique, the rest of the primary key follows.
  std::vector<KEY_PART_INFO> key_part;
  /// The length of an image of all declared parts.
  unsigned key_length = 0;
  const dict_index_t* index = nullptr;
};

enum ha_rkey_function : uint8_t {
  HA_READ_KEY_EXACT,
  HA_READ_KEY_OR_NEXT,
  HA_READ_KEY_OR_PREV,
  HA_READ_AFTER_KEY,
  HA_READ_BEFORE_KEY,
  HA_READ_PREFIX_LAST_OR_PREV,
};

/// Bit i is set when part i is given.
using key_part_map = uint32_t;

struct key_range {
  const char* key = nullptr;
  unsigned length = 0;
  key_part_map keypart_map = 0;
  ha_rkey_function flag = HA_READ_KEY_EXACT;

  std::string_view image() const { return {key, length}; }
};

/// Writes the first `length` bytes, a whole number of parts, of the image of `row`.
void key_copy(char* image, const Row& row, const KEY& key, unsigned length);

/// Negative, zero or positive as `row` sorts before, with or after the image.
int key_cmp(const Row& row, const KEY& key, std::string_view image);

/// Makes `tuple` refer to the values in the image.
void row_sel_convert_mysql_key_to_innobase(dtuple_t& tuple, const KEY& key, std::string_view image);

}  // namespace velmora::host
