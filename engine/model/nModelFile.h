#pragma once
// Small helpers the model and motion-list loaders share: the report of a
// refused file. Any thread.

namespace nModelFile {

// Writes "<kind> <path>: <what>" to the error output.
void refuse(const char* kind, const char* path, const char* what);

}  // namespace nModelFile
