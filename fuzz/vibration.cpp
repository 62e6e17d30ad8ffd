// The vibration resource's loader over arbitrary bytes. A file it accepts
// must have every list entry and every record it names within its data,
// write back to the same bytes, and play through the vibration system:
// every entry requested, a few updates run (reading the records), then
// everything stopped and the resource given back.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "engine/app/rVibration.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/scene/sVibration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    auto* resource = new rVibration;
    VxMemoryStream in(const_cast<uint8_t*>(data), static_cast<uint32_t>(size), VxMemoryStream::FLAG_READ);
    if (resource->load(&in)) {
        for (uint32_t i = 0; i < resource->mListNum; ++i) {
            rVibration::Entry e;
            if (!resource->getEntry(i, &e)) abort();
            rVibration::PadRecord pad;
            rVibration::CameraRecord camera;
            if (e.padKind() == 1 && e.padOffset() != 0 && !resource->getPadRecord(e.padOffset(), &pad)) abort();
            if (e.cameraKind() == 1 && e.cameraOffset() != 0 && !resource->getCameraRecord(e.cameraOffset(), &camera))
                abort();
        }
        VxMemoryStream out;
        if (!resource->save(&out)) abort();
        const uint32_t written = out.tell();
        if (written != 16 + resource->getDataSize() || written > size || memcmp(out.getBuffer(), data, 12) != 0 ||
            memcmp(out.getBuffer() + 14, data + 14, written - 14) != 0)
            abort();

        sVibration vibration;
        for (uint32_t i = 0; i < resource->mListNum && i < 16; ++i)
            vibration.requestAt(i, i, VxVector4{1.0f, 2.0f, 3.0f, 0.0f}, 0xFFFFFFFFu, resource);
        for (int frame = 0; frame < 4; ++frame) vibration.update();
        vibration.finishAll(0.1f);
        vibration.update();
        vibration.stopAll();
    }
    resource->release();
    return 0;
}
