// Blocks in spill files, which only this process reads: the stream encoding, except that a DECIMAL column in the scaled
// form stays in it. That spares encoding and decoding every number, and keeps later kernels on their fast paths.
#pragma once

#include "column/byte_stream.h"
#include "column/datablock.h"

namespace velmora {

Status write_spilled(const DataBlock& block, ByteSink& sink);
Result<DataBlock> read_spilled(ByteSource& source);

}  // namespace velmora
