// The motion-list loader over arbitrary bytes. Whatever loads has every
// track of every motion evaluated at frames inside and past the motion,
// forward and back, and its sequence and key-frame tables read.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/model/rMotionList.h"

// Goes through each motion's tracks, then its sequences, then its key frames, adding what it reads
// to one volatile sum so the compiler cannot drop the reads.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rMotionList list;
    if (!list.load(&stream)) return 0;
    volatile f32 sink = 0.0f;
    for (u32 m = 0; m < list.getMotionNum(); ++m) {
        const rMotionList::Motion* motion = list.getMotion(m);
        if (!motion) continue;
        const f32 last = static_cast<f32>(motion->mFrameNum);
        // A 10-frame motion is sampled at 0, 5, 10, 17.5, 3.25, -1 and 1e30.
        const f32 frames[] = {0.0f, last * 0.5f, last, last + 7.5f, 3.25f, -1.0f, 1e30f};
        for (u32 t = 0; t < motion->mTrackNum && t < 4096; ++t) {
            // One cursor serves all the frames of a track, so evaluation must also step back, as
            // from 17.5 to 3.25.
            nMotion::Cursor c;
            list.initCursor(&c, motion, t);
            for (f32 f : frames) {
                VxVector4 v = nMotion::evalTrack(&c, f);
                sink = sink + v.x + v.w;
            }
        }
        for (u32 s = 0; s < rMotionList::kSequenceCount; ++s) {
            u32 n = 0;
            const u8* e = list.getSequenceEntries(motion, s, &n);
            for (u32 i = 0; e && i < n; ++i) {
                u32 w;
                // Entries are raw bytes with no promised alignment, so the word at offset 4 is
                // copied out, not read through a cast pointer.
                memcpy(&w, e + i * rMotionList::kSequenceEntrySize + 4, 4);
                sink = sink + static_cast<f32>(w);
            }
        }
        for (u32 k = 0; k < list.getKeyFrameNum(motion); ++k) {
            const u8* d = list.getKeyFrameData(motion, k);
            if (d) sink = sink + d[0];
        }
    }
    return 0;
}
