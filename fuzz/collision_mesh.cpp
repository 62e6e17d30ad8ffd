// The collision mesh loader over arbitrary bytes. Whatever loads is walked
// with segments and boxes through its part and primitive queries, and every
// primitive's triangles and vertices are read.

#include <stddef.h>
#include <stdint.h>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/rCollision.h"
#include "engine/core/VxMemoryStream.h"

namespace {

// State shared by the two callbacks through their untyped context pointer; mPart holds the part
// being walked, and mSum gathers what is read.
struct Sink {
    const rCollision* mpMesh;
    u32 mPart;
    float mSum;
};

int onPrimitive(void* context, const void*, u32 prim, void*) {
    auto* s = static_cast<Sink*>(context);
    const rCollision::Triangle *a, *b;
    if (!s->mpMesh->getPrimitiveTriangles(s->mPart, prim, &a, &b)) return 0;
    const rCollision::Part* part = s->mpMesh->getPart(s->mPart);
    for (const rCollision::Triangle* t : {a, b}) {
        // Either slot may be null even when the call succeeds, so each is tested before use.
        if (!t) continue;
        // A triangle's indices count from its part's first vertex: with mFirstVertex 100, index 3
        // reads vertex 103.
        for (u16 v : t->mVertex) s->mSum += s->mpMesh->getVertices()[part->mFirstVertex + v].x;
        s->mSum += static_cast<float>(s->mpMesh->getAttributes()[t->mAttribute].mWord & 1u);
    }
    return 0;
}

int onPart(void* context, const void* query, u32 part, void*) {
    auto* s = static_cast<Sink*>(context);
    // Must be set before queryPart, because onPrimitive receives just a primitive index and takes
    // the part from the sink.
    s->mPart = part;
    s->mpMesh->queryPart(part, static_cast<const VxGeometry*>(query), s, &onPrimitive, query);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A larger size would be truncated by the cast to u32 below.
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rCollision mesh;
    if (!mesh.load(&stream)) return 0;
    Sink sink{&mesh, 0, 0.0f};
    VxGeomLineSegment seg({-1e6f, 0.5f, 0.25f, 0}, {1e6f, -0.5f, 0.75f, 0});
    VxGeomAABB box;
    box.mAABB = {{-1e30f, -1e30f, -1e30f, 0}, {1e30f, 1e30f, 1e30f, 0}};
    VxGeomRayY ray;
    ray.mRayY.from = {0.5f, 100.0f, 0.5f, -1.0f};
    mesh.queryParts(&seg, &sink, &onPart, &seg);
    mesh.queryParts(&box, &sink, &onPart, &box);
    mesh.queryPartsFirst(&ray, &sink, &onPart, &ray);
    // The volatile store makes the sum observable, so the optimiser cannot drop the reads that
    // feed it.
    volatile float keep = sink.mSum;
    (void)keep;
    return 0;
}
