/*
 * Defines the type information of the test doubles and the strip that a test generator records
 * when drawn. The strip takes a context from the primitive system, reserves four vertices, fills
 * and commits them, then pushes one draw record that refers to them. Without a primitive system, a
 * context or vertex space it records nothing.
 */
#include "engine/effect/tests/effect_units_support.h"

#include "engine/render/primitive/sPrimitive.h"

namespace fxtest {
VX_DTI_DEFINE(cTestGenerator, cParticleGenerator, 0);
VX_DTI_DEFINE(cTestLineGenerator, cTestGenerator, 0);
VX_DTI_DEFINE(cTestPointGenerator, cTestGenerator, 0);
VX_DTI_DEFINE(uTestBones, uCoord, 0);

void cTestGenerator::recordStrip(cDraw* draw, u32 alpha) {
    sPrimitive* prim = sPrimitive::getInstance();
    cPrim* c = prim ? prim->beginContext(draw, 17, this) : nullptr;
    if (!c) return;
    auto* v = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, 4 * nPrim::kVertexSize));
    if (!v) return;
    const VxVector4 at = mpJoint ? mpJoint->position() : VxVector4{0, 0, 0, 0};
    std::memset(v, 0, 4 * nPrim::kVertexSize);
    for (u32 i = 0; i < 4; ++i) {
        const f32 p[3] = {at.x + static_cast<f32>(i % 2), at.y + static_cast<f32>(i / 2), at.z};
        // Without the cap, an alpha of 256 would wrap to 0 in the byte.
        const u8 colour[4] = {static_cast<u8>(mOrdinal), 255, 255, static_cast<u8>(alpha > 255 ? 255 : alpha)};
        std::memcpy(v + i * nPrim::kVertexSize, p, sizeof p);
        std::memcpy(v + i * nPrim::kVertexSize + 12, colour, sizeof colour);
    }
    c->mVertexWindow.commit();
    nPrim::Record r;
    initPrimDrawRecord(&r, 11, 0, 0, makePrimSortKey(17, 100, c->mObjectId), &c->mVertexWindow, nullptr, v, 0, 4, 0);
    pushDrawCommands(&c->mTagList, &r, 1);
}
}  // namespace fxtest
