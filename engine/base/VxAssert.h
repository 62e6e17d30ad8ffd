#pragma once
// VX_ASSERT checks an internal invariant: something the code itself keeps
// true, never something that came from outside (files, packets, serial
// frames, settings, command lines are checked and refused, not asserted).
// Active in debug and sanitizer builds (QEL_ASSERTS), where a broken
// invariant prints its place and aborts; elsewhere the condition is not
// evaluated.

#if defined(QEL_ASSERTS)
#include <stdio.h>
#include <stdlib.h>

[[noreturn]] inline void vxAssertFailed(const char* condition, const char* file, int line) {
    fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
    fflush(stderr);
    abort();
}

#define VX_ASSERT(condition) ((condition) ? static_cast<void>(0) : vxAssertFailed(#condition, __FILE__, __LINE__))
#else
#define VX_ASSERT(condition) static_cast<void>(sizeof(static_cast<bool>(condition)))
#endif
