#pragma once
// Whether a debugger holds the process, and the folder a program lives in.

#include <string>

namespace platform {

// True while a tracer (a debugger) is attached: the TracerPid line of
// /proc/self/status is not 0. platform.ini [sys] debugger ("on"/"off",
// QEL_SYS_DEBUGGER over it) overrides what the system reports.
bool isDebuggerAttached();

// The folder of the program started as argument0 (the first argument of its
// command line): argument0 made absolute against the current folder, its
// last component cut off. Without a slash in argument0 (a program found
// through PATH) the folder of /proc/self/exe. Empty when the system cannot
// tell.
std::string programFolder(const char* argument0);

}  // namespace platform
