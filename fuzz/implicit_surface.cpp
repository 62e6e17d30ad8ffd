// The implicit surface loader over arbitrary bytes; what loads is walked.

#include <stddef.h>
#include <stdint.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/scene/rImplicitSurface.h"

// Wraps the input in a read-only stream and returns early if the loader refuses it; the values
// read are not checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rImplicitSurface surface;
    if (!surface.load(&stream)) return 0;
    u32 indices = 0;
    // Adding up the counts makes the loop dereference each primitive below the reported number.
    for (u32 i = 0; i < surface.getPrimitiveNum(); ++i) indices += surface.getPrimitive(i)->mIndexCount;
    (void)indices;
    return 0;
}
