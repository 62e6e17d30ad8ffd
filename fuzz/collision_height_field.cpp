// The height-field loader over arbitrary bytes. Whatever loads is queried
// with a box and a segment, every reported quad's triangles and attributes
// are read, and the field is written back.

#include <stddef.h>
#include <stdint.h>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/core/VxMemoryStream.h"

namespace {

int visit(void* user, s32 x, s32 z, s32 quad, void*, const cGridCollision::QueryStamp*) {
    auto* field = static_cast<const rCollisionHeightField*>(user);
    VxVector4 t[3];
    for (u32 k = 0; k < 2; ++k)
        if (field->getTriangle(t, static_cast<u32>(quad), k))
            (void)field->getAttributeWord(static_cast<u32>(x), static_cast<u32>(z), k);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rCollisionHeightField field;
    if (!field.load(&stream)) return 0;
    VxGeomAABB all;
    all.mAABB = {{-1e30f, -1e30f, -1e30f, 0}, {1e30f, 1e30f, 1e30f, 0}};
    VxGeomLineSegment seg({-1e6f, 0.5f, -3.0f, 0}, {1e6f, -0.5f, 7.0f, 0});
    field.query(&all, &field, &visit, nullptr);
    field.query(&seg, &field, &visit, nullptr);
    (void)field.write();
    return 0;
}
