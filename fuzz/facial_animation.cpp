// The face animation loader over arbitrary bytes; what loads has every
// track evaluated across its frames and is saved again.

#include <stddef.h>
#include <stdint.h>

#include "engine/animation/rFacialAnimation.h"
#include "engine/core/VxMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rFacialAnimation anim;
    if (!anim.load(&stream)) return 0;
    for (u32 t = 0; t < anim.getTrackNum(); ++t) {
        const rFacialAnimation::Track* track = anim.getTrack(t);
        u32 segment = 0;
        for (f32 frame = -1.0f; frame <= 8.0f; frame += 0.5f) {
            segment = anim.findKeySegment(track, frame, segment);
            anim.evaluateTrack(track, frame, segment);
        }
    }
    VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    anim.save(&out);
    return 0;
}
