// The camera-list loader over arbitrary bytes. Whatever loads has every cut
// sampled at frames inside and past it, and a motion camera playing it,
// looping through the cuts, with its view and projection built each frame.

#include <stddef.h>
#include <stdint.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/scene/rCameraList.h"
#include "engine/scene/uMotionCamera.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    auto* list = new rCameraList();
    if (!list->load(&stream)) {
        list->release();
        return 0;
    }
    volatile f32 sink = 0.0f;
    for (u32 n = 0; n < list->getCutCount(); ++n) {
        const rCameraList::Cut cut = list->getCut(n);
        if (!cut) continue;
        const f32 last = static_cast<f32>(cut.getFrameCount());
        for (f32 f : {0.0f, last * 0.5f, last, last + 7.5f, 3.25f, -1.0f, 1e30f}) {
            const VxVector4 p = cut.getPosition(f), t = cut.getTarget(f);
            sink = sink + p.x + t.z;
        }
    }
    {
        uMotionCamera camera;
        camera.setDisplaySwitch(true);
        camera.setCameraList(list);
        camera.mRepeat = true;
        camera.mSpeed = 7.0f;
        for (int i = 0; i < 200; ++i) {
            camera.move();
            VxMatrix m;
            camera.getViewMatrix(&m);
            camera.getProjectionMatrix(&m);
            sink = sink + m.m[0][0];
        }
    }
    list->release();
    return 0;
}
