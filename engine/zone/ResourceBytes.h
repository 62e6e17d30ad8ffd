#pragma once
// Reading a resource stream whole before parsing it, for the loaders that
// check every offset and count against the file's size (meta sets, graph
// patches, way-point graphs). Any thread; no shared state.

#include <vector>

#include "engine/base/VxTypes.h"

class VxStream;

// Reads the stream to its end into `out` (replacing what it held). False for
// a null stream or a stream longer than `maxSize` bytes.
bool readWholeStream(VxStream* stream, std::vector<u8>* out, u32 maxSize);
