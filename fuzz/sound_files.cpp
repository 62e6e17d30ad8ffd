// The sound system's small resource files over arbitrary bytes: the first
// byte picks the reader (sub-mixer presets, reverb and EQ presets, simple
// curves, sequences, engines and their values, attribute and physics
// request tables, curve and directional sets), the rest is the file. What loads is used and saved again.

#include <stddef.h>
#include <stdint.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/sound/rSoundAttributeSe.h"
#include "engine/sound/rSoundCurveSet.h"
#include "engine/sound/rSoundDirectionalSet.h"
#include "engine/sound/rSoundEQ.h"
#include "engine/sound/rSoundEngine.h"
#include "engine/sound/rSoundPhysics.h"
#include "engine/sound/rSoundReverb.h"
#include "engine/sound/rSoundSequenceSe.h"
#include "engine/sound/rSoundSimpleCurve.h"
#include "engine/sound/rSoundSubMixer.h"

namespace {

// Each input goes through one reader: the first byte selects a resource type, and this helper
// loads the remaining bytes as that type, runs the caller's queries on it and saves it to memory.
// The queries deliberately include out-of-range ids and positions, and their results are ignored,
// as is that of the save. A refused file skips both steps but is still released.
template <class R, class Use>
void loadAndUse(const uint8_t* data, u32 size, Use use) {
    VxMemoryStream stream(const_cast<uint8_t*>(data), size, VxMemoryStream::FLAG_READ);
    R* r = new R();
    if (r->load(&stream)) {
        use(*r);
        // Starts at 4096 bytes and may grow, since the saved size is not known beforehand.
        VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
        r->save(&out);
    }
    r->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // At least one byte is needed for the selector, and the upper bound keeps the length within 32
    // bits.
    if (size < 1 || size > 0xffffffffu) return 0;
    // A one-byte input hands the reader an empty file.
    const u32 n = static_cast<u32>(size - 1);
    const uint8_t* file = data + 1;
    // Bytes wrap around the twelve readers: 23 gives 11, the directional set.
    switch (data[0] % 12) {
        case 0:
            loadAndUse<rSoundSubMixer>(file, n, [](rSoundSubMixer& r) {
                for (u32 id = 0; id < 260; ++id) r.getFaderIndex(id);
            });
            break;
        case 1: loadAndUse<rSoundSubMixerXml>(file, n, [](rSoundSubMixerXml& r) { r.buildFaderIndex(); }); break;
        case 2:
            loadAndUse<rSoundReverb>(file, n, [](rSoundReverb& r) {
                for (u32 id = 0; id < 70; ++id) r.findData(id);
            });
            break;
        case 3:
            loadAndUse<rSoundEQ>(file, n, [](rSoundEQ& r) {
                for (u32 id = 0; id < 70; ++id) r.findData(id);
            });
            break;
        case 4:
            loadAndUse<rSoundSimpleCurve>(file, n, [](rSoundSimpleCurve& r) {
                // Positions run from 0.0 to 1.0 in tenths while the last argument alternates
                // between 1 and 2, so i = 3 asks for 0.3 with 2.
                for (int i = 0; i <= 10; ++i) r.evaluate(static_cast<f32>(i) / 10.0f, false, 1 + (i & 1));
            });
            break;
        case 5: loadAndUse<rSoundSequenceSe>(file, n, [](rSoundSequenceSe&) {}); break;
        case 6: loadAndUse<rSoundEngine>(file, n, [](rSoundEngine&) {}); break;
        case 7: loadAndUse<rSoundEngineValue>(file, n, [](rSoundEngineValue& r) { r.map(0.5f); }); break;
        case 8: loadAndUse<rSoundAttributeSe>(file, n, [](rSoundAttributeSe& r) { r.getSeReqId(0, 3); }); break;
        case 10:
            loadAndUse<rSoundCurveSet>(file, n, [](rSoundCurveSet& r) {
                // Starts at -1 to try a negative index, with values from -10 to 70.
                for (s32 e = -1; e < 8; ++e)
                    for (u32 c = 0; c < 4; ++c) r.getCurveValue(c, e, static_cast<f32>(e) * 10.0f);
            });
            break;
        case 11:
            loadAndUse<rSoundDirectionalSet>(file, n, [](rSoundDirectionalSet& r) {
                // The position cycles with the low three bits: 6 gives 1.0 and 7 gives about 1.17,
                // just past the end; -1 also masks to 7.
                for (s32 e = -1; e < 70; ++e) r.evaluate(e, static_cast<f32>(e & 7) / 6.0f);
            });
            break;
        // Only remainder 9 arrives here, as the other eleven have their own cases.
        default:
            loadAndUse<rSoundPhysicsRigidBody>(file, n, [](rSoundPhysicsRigidBody& r) {
                for (s32 m = -1; m < 64; ++m) r.getRow(rSoundPhysicsRigidBody::KIND_SLIDE, m);
            });
            break;
    }
    return 0;
}
