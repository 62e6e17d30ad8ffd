#include "platform/sys/Fatal.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace platform {

void fatalSystemError(const char* call, int error) {
    char text[128];
    const char* reason = strerror_r(error, text, sizeof text);
    fprintf(stderr, "fatal: %s failed: %s (%d)\n", call, reason, error);
    fflush(stderr);
    abort();
}

}  // namespace platform
