#pragma once
// Writes the raw constraint files (scale normalise, rotate limit, look-at,
// eyeball, parent, multi-parent) from a resource's fields, in the layout
// their loaders read. Used by tools and tests to make files; any thread.

#include <vector>

#include "engine/base/VxTypes.h"

class rConstraint;

namespace nCnsFile {

// Appends the file of the resource's class to out; false for a class
// without a raw layout.
bool build(const rConstraint& resource, std::vector<u8>* out);

}  // namespace nCnsFile
