#pragma once
// What the process was started with: its command line, the user's locale
// and its current folder.

#include <stddef.h>

#include <string>

namespace platform {

// The process's arguments (program path first) joined by single blanks, as
// one command-line text: an argument that holds a blank or a tab, and an
// empty one, is wrapped in double quotes. Empty when the system cannot tell.
std::string processCommandLine();

// The user's locale name for messages ("ja_JP.UTF-8", "en_GB", ...): the
// first set and non-empty of LC_ALL, LC_MESSAGES and LANG, else "C".
std::string userLocaleName();

// Writes the current folder into out (size bytes, terminator included).
// False, with out empty (when size allows), when it does not fit or the
// system cannot tell.
bool currentFolder(char* out, size_t size);

}  // namespace platform
