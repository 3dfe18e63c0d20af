// The stream encoding: the one byte form of columns and blocks, in result frames and in spill files. Integers are
// little-endian and nothing is aligned.
//
//   block        u64 column count, columns
//   column       u8 type (ColumnType + 1), body
//   fixed width  validity bitmap, u64 count, values
//   BOOL         validity bitmap, values bitmap
//   byte string  u64 offset count, i32 offsets (not rebased), u64 byte count, bytes, validity bitmap
//   bitmap       u64 bit count (0 for none), bits from bit 0
//
// The entry points are `generic_write`, `from_reader` and `generic_read` of Column and DataBlock. Input may come from a
// peer, so readers check every count, offset and length; only an unknown type byte, and a column count other than that
// of the block being filled, are panics. Fewer than 8 bytes where a block would begin are the end of the stream.
#pragma once

#include "column/byte_stream.h"
#include "column/datablock.h"

namespace velmora {

Status encode_column_type(ColumnType type, ByteSink& sink);
/// Nothing at the end of the input.
Result<std::optional<ColumnType>> decode_column_type(ByteSource& source);

/// An empty bitmap is written like an absent one, and reads back as absent.
Status encode_bitmap(const std::optional<Bitmap>& bitmap, ByteSink& sink);
Result<std::optional<Bitmap>> decode_bitmap(ByteSource& source);

/// Reads the body of a column of this type.
Result<Column> decode_array_generic(ColumnType type, ByteSource& source);

/// The number of bytes that `generic_write` writes, for sizing a buffer beforehand.
uint64_t encoded_size(const Column& column);
uint64_t encoded_size(const DataBlock& block);

}  // namespace velmora
