#pragma once
// Paths as the engine writes them ("folder\\name.ext": backslashes, names
// compared without regard to letter case) mapped onto Linux paths.
//
// Both separators are accepted. Each component that does not exist under its
// exact name is looked up without regard to ASCII letter case, so resource
// folders copied from a machine with a case-blind file system still open.
// Components that match nothing are kept as given, so a file about to be
// created gets the name the caller wrote.

#include <stddef.h>

#include <string>

namespace platform::fs {

// The path with every backslash turned into a slash; nothing else changes.
std::string toSlashes(const char* path);

// The Linux path that names the same file: separators mapped, and every
// component that exists under another letter case replaced by the name on
// disk. When several entries match, the one earliest in byte order wins.
// A null path gives the empty text.
std::string resolvePath(const char* path);

// True when a and b are equal without regard to ASCII letter case.
bool equalsNoCase(const char* a, const char* b);

// Matches a name against a pattern with '*' (any run of characters) and '?'
// (one character), without regard to ASCII letter case. "*.*" matches
// every name, with or without a dot.
bool matchPattern(const char* pattern, const char* name);

}  // namespace platform::fs
