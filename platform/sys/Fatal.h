#pragma once
// The platform's way out when a system call fails where the program cannot
// go on: a lock or signal object the system refuses (a programming fault)
// or resources run out. The message names the call and the system's error,
// goes to the standard error, and the process aborts. Any thread.

namespace platform {

[[noreturn]] void fatalSystemError(const char* call, int error);

// For calls that return 0 or an error number (the pthread_* family).
inline void checkSystemCall(int result, const char* call) {
    if (result != 0) fatalSystemError(call, result);
}

}  // namespace platform
