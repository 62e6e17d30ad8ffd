/*
 * Builds a whole scene from the fields of a serialized object file and offers one of its resolve
 * textures as the resource's texture. Loading works out the pixel size of a screen-relative scene
 * from its rates before the scene is made; saving turns the size back into rates before writing.
 * The scene and the texture are held by separate references, so replacing or unloading has to
 * release both.
 */
#include "engine/render/texture/rSceneTexture.h"

#include <cmath>
#include <cstdio>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"

VX_DTI_DEFINE(rSceneTexture, rTexture, 0);

namespace {

void sceneTextureScreenSize(u32* width, u32* height) {
    const sRender* render = sRender::getInstance();
    *width = render ? render->mScreenSize.w : 1280;
    *height = render ? render->mScreenSize.h : 720;
}

// A screen-relative side: the screen times the rate, rounded up to a
// multiple of 4; 0 for a rate that is not finite and positive or a side
// beyond the largest target.
u32 relativeSide(u32 screen, f32 rate) {
    if (!std::isfinite(rate) || !(rate > 0.0f)) return 0;
    const f64 side = std::trunc(static_cast<f64>(screen) * static_cast<f64>(rate));
    // Tested before the cast, so the conversion to u32 stays in range. The limit is itself a
    // multiple of 4, so rounding up cannot pass it. 1280 at a rate of 0.3333 gives 426, rounded up
    // to 428.
    if (side > rSceneTexture::kMaxSize) return 0;
    return (static_cast<u32>(side) + 3) & ~3u;
}

}  // namespace

rSceneTexture::rSceneTexture() { mAttr = 18; }

rSceneTexture::~rSceneTexture() { rSceneTexture::unload(); }

void rSceneTexture::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_S32>(this, "mHDR", &mHDR);
    list->addMember<VX_TYPE_S32>(this, "mAntiAlias", &mAntiAlias);
    list->addMember<VX_TYPE_U32>(this, "mAttributes", &mAttributes);
    list->addMember<VX_TYPE_U32>(this, "mWidth", &mWidth);
    list->addMember<VX_TYPE_U32>(this, "mHeight", &mHeight);
    list->addMember<VX_TYPE_F32>(this, "mWidthRate", &mWidthRate);
    list->addMember<VX_TYPE_F32>(this, "mHeightRate", &mHeightRate);
    list->addMember<VX_TYPE_COLOR>(this, "mClearColor", &mClearColor);
    rTexture::registerProperties(list);
}

bool rSceneTexture::load(VxStream* stream) {
    VxSerializer serializer;
    serializer.setObjectCapacity(kObjectCapacity);
    if (!stream || !serializer.loadBinary(stream, kFormatId, this, VxSerializer::MODE_ALL)) {
        std::fprintf(stderr, "rSceneTexture: %s: the object file cannot be read\n", mPath);
        return false;
    }
    if (mAttributes & nDraw::Scene::FLAG_SCREEN_RELATIVE) {
        u32 sw = 0, sh = 0;
        sceneTextureScreenSize(&sw, &sh);
        const u32 w = relativeSide(sw, mWidthRate), h = relativeSide(sh, mHeightRate);
        if (w == 0 || h == 0) {
            std::fprintf(stderr, "rSceneTexture: %s: rates %g x %g give no scene\n", mPath,
                         static_cast<f64>(mWidthRate), static_cast<f64>(mHeightRate));
            return false;
        }
        // The computed size replaces the one in the members, because a later save derives the
        // rates from it.
        mWidth = w;
        mHeight = h;
    }
    if (mWidth == 0 || mHeight == 0 || mWidth > kMaxSize || mHeight > kMaxSize) {
        std::fprintf(stderr, "rSceneTexture: %s: a scene of %u x %u cannot be made\n", mPath, mWidth, mHeight);
        return false;
    }
    createScene(mWidth, mHeight, mHDR, mAntiAlias, mAttributes, mClearColor);
    return true;
}

bool rSceneTexture::save(VxStream* stream) {
    if (!stream) return false;
    if (mAttributes & nDraw::Scene::FLAG_SCREEN_RELATIVE) {
        u32 sw = 0, sh = 0;
        sceneTextureScreenSize(&sw, &sh);
        if (sw == 0 || sh == 0) return false;
        // Derived from the current size, not kept from the file. On the same screen the size
        // survives the round trip: 428 of 1280 gives about 0.334, and if float error lands just
        // under 428, relativeSide truncates to 427 and rounds up to 428 again.
        mWidthRate = static_cast<f32>(mWidth) / static_cast<f32>(sw);
        mHeightRate = static_cast<f32>(mHeight) / static_cast<f32>(sh);
    }
    VxSerializer serializer;
    serializer.setObjectCapacity(kObjectCapacity);
    return serializer.saveBinary(stream, kFormatId, this, VxSerializer::MODE_ALL, &rSceneTexture::DTI);
}

// Works from its arguments and does not store them in the members that describe the scene; load
// passes those members in.
void rSceneTexture::createScene(u32 width, u32 height, s32 hdrMode, s32 antiAliasMode, u32 attributes, u32 clearColor) {
    nDraw::Scene* old = mpScene;
    mpScene = new nDraw::Scene(width, height, hdrMode, antiAliasMode, attributes, 0.0f, clearColor, 1, 3, 0);
    nDraw::Texture* post = mpScene->getSetResolve(24);
    // releaseTexture later gives back one reference, so the texture needs one of its own beside
    // the scene's. A null texture leaves the resource without a picture.
    if (post) post->addRef();
    setTexture(post);
    // Comes last, after setTexture has let go of the old scene's texture.
    if (old) old->release();
}

void rSceneTexture::releaseScene() {
    if (mpScene) mpScene->release();
    mpScene = nullptr;
}

void rSceneTexture::unload() {
    // Both helpers null their pointers, so the destructor can run this again after an earlier
    // unload.
    releaseTexture();
    releaseScene();
}
