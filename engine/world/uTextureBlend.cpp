/*
 * Fills a destination texture with the blend of two sources by drawing one quad into each of its
 * target views. The draw turns the three resources into device textures, checks that their kinds
 * agree, sets the shared state once and then walks the mip levels and faces. Inside that walk just
 * the target, viewport, level constant and vertices change. The unit gives up its three resource
 * references when it is destroyed.
 */
#include "engine/world/uTextureBlend.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(uTextureBlend, cUnit, 0);

namespace {

constexpr u32 kTextureBlendTriangleStrip = 4;

// Faces run +X, -X, +Y, -Y, +Z, -Z. The corners of each are top left, top right, bottom left,
// bottom right, the order of kCorners in draw, so entry k of both tables describes the same
// vertex.
constexpr f32 kFaceDirections[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, -1}, {-1, -1, 1}},
    {{-1, 1, -1}, {1, 1, -1}, {-1, 1, 1}, {1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {-1, -1, -1}, {1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {-1, -1, 1}, {1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},
};

nDraw::Texture* textureBlendDeviceTexture(cResource* r) {
    const rTexture* t = r ? r->as<rTexture>() : nullptr;
    return t ? t->getTexture() : nullptr;
}

void textureBlendReleaseResource(cResource*& r) {
    if (r) r->release();
    r = nullptr;
}

// The sort value's priority bits (5 and up) set to `value`, the set kept.
void textureBlendSetSortValue(cDraw* draw, u32 value) { draw->mSortWord = (draw->mSortWord & 0x1Fu) | value << 5; }

}  // namespace

uTextureBlend::uTextureBlend() { mDrawMode = 1; }

uTextureBlend::~uTextureBlend() {
    textureBlendReleaseResource(mpDestTex);
    textureBlendReleaseResource(mpSrcTex0);
    textureBlendReleaseResource(mpSrcTex1);
}

void uTextureBlend::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mBlendMode", &mBlendMode);
    list->addMember<VX_TYPE_F32>(this, "mBlendFactor", &mBlendFactor);
    list->addCustom(this, "mpDestTex", "resource", &mpDestTex);
    list->addCustom(this, "mpSrcTex0", "resource", &mpSrcTex0);
    list->addCustom(this, "mpSrcTex1", "resource", &mpSrcTex1);
}

const f32 (*uTextureBlend::faceDirections(u32 face))[3] { return kFaceDirections[face < 6 ? face : 0]; }

void uTextureBlend::draw(cDraw* draw) {
    nDraw::Texture* dest = textureBlendDeviceTexture(mpDestTex);
    nDraw::Texture* src0 = textureBlendDeviceTexture(mpSrcTex0);
    nDraw::Texture* src1 = textureBlendDeviceTexture(mpSrcTex1);
    if (!draw || !dest || !src0 || !src1) return;
    const u32 kind = dest->getKind();
    if (kind == nDraw::Texture::KIND_3D || src0->getKind() != kind || src1->getKind() != kind) return;

    draw->setRenderTargetSet(0, false);
    textureBlendSetSortValue(draw, 1);
    draw->beginSection(1, "Texture Blend");
    draw->setRenderTargetSet(1, false);
    textureBlendSetSortValue(draw, 1);

    const bool cube = kind == nDraw::Texture::KIND_CUBE;
    const u32 faces = cube ? 6 : 1;
    if (f32* b = draw->writeConstantBlockSized(OBJ_BLEND_BLOCK, 4)) b[0] = mBlendFactor;
    draw->setTechnique(kTechnique, cube ? 1 : 0);
    draw->bindTexture(cube ? OBJ_CUBE_SOURCE0 : OBJ_SOURCE0, src0);
    draw->bindTexture(cube ? OBJ_CUBE_SOURCE1 : OBJ_SOURCE1, src1);
    draw->setVertexFormat(0, kVertexFormat);
    draw->setPrimitive(kTextureBlendTriangleStrip);

    static constexpr f32 kCorners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
    const u32 levels = dest->getLevelCount();
    u32 w = dest->getWidth(), h = dest->getHeight();
    for (u32 level = 0; level < levels; ++level) {
        for (u32 f = 0; f < faces; ++f) {
            // Views are numbered with all levels of face 0 first, then those of face 1: with 10
            // levels, face 2 at level 3 is view 23.
            draw->setRenderTarget(dest->getRenderTargetView(f * levels + level), nullptr, 0);
            const s32 viewport[4] = {0, 0, static_cast<s32>(w), static_cast<s32>(h)};
            draw->setViewport(viewport);
            if (f32* b = draw->writeConstantBlockSized(OBJ_LEVEL_BLOCK, 4)) b[0] = static_cast<f32>(level);
            draw->commitState();
            if (auto* v = static_cast<f32*>(draw->allocVertexData(4, kVertexStride))) {
                // A vertex is seven floats, the 28 bytes of kVertexStride: position and texture
                // coordinate from kCorners, then the cube direction.
                for (u32 k = 0; k < 4; ++k, v += 7) {
                    for (u32 c = 0; c < 4; ++c) v[c] = kCorners[k][c];
                    for (u32 c = 0; c < 3; ++c) v[4 + c] = kFaceDirections[f][k][c];
                }
            }
            draw->endDraw();
        }
        // Each side halves on its own and stops at 1, so 8 x 2 goes to 4 x 1 and then 2 x 1.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    draw->endSection();
}
