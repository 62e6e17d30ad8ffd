// The sound system's motion sound table and its XML documents (distance
// curves, directional curves, speaker sets) over arbitrary bytes: the first
// byte picks the reader, the rest is the file. What loads is used and saved
// again.

#include <stddef.h>
#include <stdint.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/sound/rSoundCurveXml.h"
#include "engine/sound/rSoundMotionSe.h"
#include "engine/sound/rSoundSpeakerSetXml.h"

namespace {

template <class R, class Use>
void loadAndUse(const uint8_t* data, u32 size, Use use) {
    VxMemoryStream stream(const_cast<uint8_t*>(data), size, VxMemoryStream::FLAG_READ);
    R* r = new R();
    if (r->load(&stream)) {
        use(*r);
        VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
        r->save(&out);
    }
    r->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 0xffffffffu) return 0;
    const u32 n = static_cast<u32>(size - 1);
    const uint8_t* file = data + 1;
    switch (data[0] % 4) {
        case 0:
            loadAndUse<rSoundMotionSe>(file, n, [](rSoundMotionSe& r) {
                for (u32 id = 0; id < 70; ++id) r.findByUniqueId(static_cast<u16>(id));
                r.findByUniqueId(rSoundMotionSe::kNoEntry);
            });
            break;
        case 1: loadAndUse<rSoundCurveXml>(file, n, [](rSoundCurveXml&) {}); break;
        case 2:
            loadAndUse<rSoundDirectionalCurveXml>(file, n, [](rSoundDirectionalCurveXml& r) {
                // A document's entries of another kind stay as empty places.
                for (u32 c = 0; c < r.getCurveNum(); ++c)
                    if (const rSoundDirectionalCurveXml::Curve* curve = r.getCurve(c))
                        for (u32 p = 0; p < curve->getPointNum(); ++p) curve->getPoint(p);
            });
            break;
        default:
            loadAndUse<rSoundSpeakerSetXml>(file, n, [](rSoundSpeakerSetXml& r) {
                for (u32 s = 0; s <= rSoundSpeakerSetXml::kSpeakers; ++s) r.getDirectionalCurve(s);
            });
            break;
    }
    return 0;
}
