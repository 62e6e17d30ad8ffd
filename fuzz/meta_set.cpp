// The binary meta-set loader over arbitrary bytes. Whatever loads creates its
// objects, by group and by identifier as well, and every object is deleted.

#include <stddef.h>
#include <stdint.h>

#include "engine/core/VxArray.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/zone/rMetaSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rMetaSet set;
    if (!set.load(&stream)) return 0;
    VxArray objects;
    objects.mAutoDelete = true;
    set.createAll(&objects);
    set.createGroup(&objects, 1, false);
    delete set.createById(1, false);
    return 0;
}
