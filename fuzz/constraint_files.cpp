// The constraint resource loaders over arbitrary bytes: the first byte
// picks the class, the rest is the file. What loads is written again.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engine/animation/rCnsTinyChain.h"
#include "engine/animation/rConstraint.h"
#include "engine/animation/rConstraintChain.h"
#include "engine/animation/rConstraintWriter.h"
#include "engine/core/VxMemoryStream.h"

namespace {

// Serves the classes that nCnsFile::build can write; those with their own write method are handled
// before the switch. A failed load ends here, so a resource is built only after a successful load.
template <class T>
void run(const uint8_t* data, size_t size) {
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    T resource;
    if (!resource.load(&stream)) return;
    std::vector<u8> out;
    nCnsFile::build(resource, &out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte must exist to pick the class, and the upper bound keeps the u32 casts below
    // from truncating.
    if (size == 0 || size > 0xffffffffu) return 0;
    const uint8_t kind = data[0];
    // From here data and size describe the file alone. A one-byte input leaves size 0, so the
    // loader gets an empty stream.
    ++data, --size;
    if (kind % 11 == 10) {
        // The chain setting writes itself.
        VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
        rChainSetting chain;
        std::vector<u8> out;
        if (chain.load(&stream)) chain.write(&out);
        return 0;
    }
    // The top bit splits remainder 9 between two classes: 130 is 11 * 11 + 9 with the bit set and
    // lands here, while 9 or 20 goes on to rCnsTinyIK.
    if (kind % 11 == 9 && (kind & 0x80) != 0) {
        VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
        rChainCollision shapes;
        std::vector<u8> out;
        if (shapes.load(&stream)) shapes.write(&out);
        return 0;
    }
    // Remainder 8 is split the same way: 129 comes here, while 8 or 19 reaches rCnsIK in the
    // switch.
    if (kind % 11 == 8 && (kind & 0x80) != 0) {
        // The tiny chain writes itself.
        VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
        rCnsTinyChain chain;
        if (!chain.load(&stream)) return 0;
        VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
        chain.write(&out);
        return 0;
    }
    switch (kind % 11) {
        case 0: run<rCnsScaleNormalize>(data, size); break;
        case 1: run<rCnsRotateLimit>(data, size); break;
        case 2: run<rCnsLookAt>(data, size); break;
        case 3: run<rCnsLookAtEyeball>(data, size); break;
        case 4: run<rCnsParent>(data, size); break;
        case 5: run<rCnsParentN>(data, size); break;
        case 6: run<rCnsMatrix>(data, size); break;
        case 7: run<rCnsJointOffset>(data, size); break;
        case 8: run<rCnsIK>(data, size); break;
        // Only remainder 9 with the top bit clear gets here, since remainder 10 has already
        // returned.
        default: run<rCnsTinyIK>(data, size); break;
    }
    return 0;
}
