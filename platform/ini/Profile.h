#pragma once
// Reading and writing single keys of an INI file ("[section]" lines followed
// by "key=value" lines) with the rules of the classic profile-string calls:
//  - section and key names are compared without regard to ASCII letter case;
//    the first section of a name and the first key of a name in it count;
//  - names and values are trimmed of blanks; a value enclosed in a matching
//    pair of double or single quotes loses the quotes;
//  - lines end with CR LF or LF; lines without '=' inside a section and lines
//    before the first section are not keys.
// Paths go through platform::fs::resolvePath, so backslashes and other letter
// cases of the file's name work.

#include <stddef.h>

namespace platform::ini {

// Copies the key's value (or, when the file, the section or the key is
// missing, the default with trailing blanks removed) into out, cut to
// size - 1 characters and always terminated. Returns the number of
// characters copied. A null default counts as empty.
size_t readString(const char* path, const char* section, const char* key, const char* def, char* out, size_t size);

// Sets one key: replaces the key's line, or adds the key at the end of its
// section, or adds the section at the end of the file; the rest of the file
// stays byte for byte. The file is written whole to a temporary file beside
// it and renamed over it, so readers see either the old or the new file and
// a failed write leaves the old one in place.
// Refused (false, errno EINVAL): a null or empty section or key, a null
// value, a line break in any of them, '=' in the key or ']' in the section.
// False with errno set when the file exists but cannot be read, or the new
// file cannot be written.
bool writeString(const char* path, const char* section, const char* key, const char* value);

}  // namespace platform::ini
