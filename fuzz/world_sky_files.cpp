// The sky and capture setting loaders over arbitrary bytes: the first byte
// picks the image-space-collision settings, the sky, the star catalogue or
// the cloud shape, the rest is the file. What loads is saved again.

#include <stddef.h>
#include <stdint.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/world/rCloud.h"
#include "engine/world/rISC.h"
#include "engine/world/rSky.h"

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
        case 0: loadAndUse<rISC>(file, n, [](rISC&) {}); break;
        case 1: loadAndUse<rSky>(file, n, [](rSky& r) { r.getRayleighCoefficients(); }); break;
        case 2:
            loadAndUse<rStarCatalog>(file, n, [](rStarCatalog& r) {
                f32 sum = 0.0f;
                for (u32 i = 0; i < r.getCount(); ++i) sum += r.getStar(i).mLuminance;
                (void)sum;
            });
            break;
        default: loadAndUse<rCloud>(file, n, [](rCloud&) {}); break;
    }
    return 0;
}
