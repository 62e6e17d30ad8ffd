#pragma once
// Small helpers the model, motion-list and camera-list loaders share: the
// whole file in one block and the report of a refused file. Any thread.

#include "engine/base/VxTypes.h"

class VxStream;
class VxDTI;

namespace nModelFile {

// The stream's bytes in one block of the class's allocator (16-byte
// aligned), its size in *size; null for an empty, short or failed read.
// The caller frees the block with vxObjectFree.
u8* readBlock(VxStream* stream, const VxDTI* dti, u32* size);

// Writes "<kind> <path>: <what>" to the error output.
void refuse(const char* kind, const char* path, const char* what);

}  // namespace nModelFile
