// The shape classes' stream form over arbitrary bytes: the first byte picks
// a class, the rest is read into a shape of it. A refused read leaves the
// shape as it was; an accepted one writes back the bytes it read, and its
// bounds, degeneracy and support points come out without a fault.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/collision/VxGeomCylinder.h"
#include "engine/collision/VxGeometry.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxStreamReader.h"
#include "engine/core/VxStreamWriter.h"

namespace collision_shape_load_fuzz {

std::unique_ptr<VxGeometry> make(uint8_t pick) {
    static const u32 kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 17, 18, 19};
    switch (pick % 15) {
        case 13: return std::make_unique<VxGeomPlaneXZ>();
        case 14: return std::make_unique<VxGeomRayY>();
        default: return std::unique_ptr<VxGeometry>(VxGeometry::create(kinds[pick % 15]));
    }
}

std::vector<uint8_t> saved(const VxGeometry& g) {
    VxMemoryStream out;
    {
        VxStreamWriter writer(&out, 256, 16);
        g.save(writer);
        writer.flush();
    }
    return std::vector<uint8_t>(out.getBuffer(), out.getBuffer() + out.tell());
}

}  // namespace collision_shape_load_fuzz

using namespace collision_shape_load_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    std::unique_ptr<VxGeometry> shape = make(data[0]);
    if (!shape) std::abort();
    const std::vector<uint8_t> before = saved(*shape);
    VxMemoryStream stream(const_cast<uint8_t*>(data + 1), static_cast<u32>(size - 1), VxMemoryStream::FLAG_READ);
    VxStreamReader reader(&stream, 64);
    if (!shape->load(reader)) {
        if (saved(*shape) != before) std::abort();
        return 0;
    }
    const std::vector<uint8_t> after = saved(*shape);
    if (after.size() > size - 1 || memcmp(after.data(), data + 1, after.size()) != 0) {
        // Only the vertical ray writes its length twice.
        if (shape->getType() != VxGeometry::TYPE_RAY_Y) std::abort();
    }
    VxAABB box;
    VxSphere sphere;
    shape->getAABB(&box);
    shape->getBoundingSphere(&sphere);
    (void)shape->isDegenerate();
    if (auto* convex = dynamic_cast<VxGeomConvex*>(shape.get())) {
        (void)convex->support(VxVector4{0.3f, -1.0f, 0.5f, 0.0f});
        (void)convex->getCenter();
    }
    return 0;
}
