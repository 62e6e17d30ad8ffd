/*
 * Renders the surroundings of one point into the six faces of a cube texture and derives each
 * smaller level by blurring the one above it. setCubeMap sizes the working textures from the cube
 * and restarts the cycle. Each draw asks planWork for its share, renders faces, blurs levels and
 * then advances the counters, so a cycle may span several draws. With more than one frame per
 * cycle the work goes into a ring of cubes and crossFade fills the visible cube from it; otherwise
 * the visible cube is the target itself. The centre is latched between cycles, so that faces drawn
 * in different frames fit together.
 */
#include "engine/world/uEnvMap.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/core/sResource.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScenePasses.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCoord.h"

VX_DTI_DEFINE(uEnvMap, cUnit, 0);

namespace {
constexpr f32 kEnvMapViewParam = 100.0f;
constexpr u32 kEnvMapFaceViewBits = 16;
constexpr u32 kEnvMapSceneFlag = 0x4000;
constexpr u32 kRingFormat = 7, kFaceFormat = 38, kEnvMapDepthFormat = 15;
constexpr u32 kEnvMapStrip = 4;
constexpr u32 kParamWords = 8;

struct FaceCamera {
    VxVector4 look;
    VxVector4 up;
};
// The faces follow the cube map order +X, -X, +Y, -Y, +Z, -Z. The two Y faces take Z as up because
// Y is parallel to their look direction. The corner table below has to agree with these axes: for
// face 0 the right axis is (0, 0, -1), so the top left corner is look + up - right = (1, 1, 1).
const FaceCamera kFaces[6] = {
    {{1, 0, 0, 0}, {0, 1, 0, 0}},  {{-1, 0, 0, 0}, {0, 1, 0, 0}}, {{0, 1, 0, 0}, {0, 0, -1, 0}},
    {{0, -1, 0, 0}, {0, 0, 1, 0}}, {{0, 0, 1, 0}, {0, 1, 0, 0}},  {{0, 0, -1, 0}, {0, 1, 0, 0}},
};
// Corner directions of each face: top left, top right, bottom left, bottom right.
const f32 kCorners[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, -1}, {-1, -1, 1}},
    {{-1, 1, -1}, {1, 1, -1}, {-1, 1, 1}, {1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {-1, -1, -1}, {1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {-1, -1, 1}, {1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},
};
// Clip positions in the corner order of kCorners, since faceQuad pairs the two tables by index.
// The order also forms the two triangles of a strip.
const f32 kClip[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};

sRender* renderSystem() { return sRender::getInstance(); }
bool stereoOn() {
    const sRender* r = renderSystem();
    return r && r->getStereo();
}
bool sceneFlag() {
    const sRender* r = renderSystem();
    return r && (r->getSceneAttribute() & kEnvMapSceneFlag) != 0;
}

// The order sits above the five set bits: set 22 with order 3 gives 22 + 96 = 118.
void envMapSelectSet(cDraw* draw, u32 set, u32 order) {
    draw->setRenderTargetSet(set, false);
    draw->mSortWord = (set & 0x1Fu) | order << 5;
}

// A size of 256 gives 32 at level 3 and 1 at level 8; past that the shift yields 0, which is
// raised to 1.
u32 levelSize(u32 size, u32 level) {
    const u32 s = size >> level;
    return s ? s : 1;
}
}  // namespace

uEnvMap::uEnvMap() {
    setDrawMode(1);
    // Latching the current setting here keeps the first move from taking it for a change and
    // restarting the cycle.
    mStereoLatch = stereoOn();
    // The switch is set directly, as there is no cube yet to size a Scene by; setCubeMap creates
    // it later.
    mSceneEnable = sceneFlag();
}

uEnvMap::~uEnvMap() {
    if (mpScene) mpScene->release();
    mpScene = nullptr;
    if (mpCubeMap) mpCubeMap->release();
    mpCubeMap = nullptr;
    destroyTextures();
}

void uEnvMap::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCenterPos", &mCenterPos);
    list->addMember<VX_TYPE_BOOL>(this, "mCameraTarget", &mCameraTarget);
    list->addMember<VX_TYPE_F32>(this, "mNear", &mNear);
    list->addMember<VX_TYPE_F32>(this, "mFar", &mFar);
    list->addMember<VX_TYPE_COLOR>(this, "mBkColor", &mBkColor);
    list->addMember<VX_TYPE_BOOL>(this, "mFogEnable", &mFogEnable);
    list->addAccessor<VX_TYPE_BOOL, &uEnvMap::getTimeSharedRendering, &uEnvMap::setTimeSharedRendering>(
        this, "mTimeSharedRendering");
    list->addMember<VX_TYPE_U32>(this, "mMSAA", &mMSAA);
    list->addAccessor<VX_TYPE_U32, &uEnvMap::getUpdateInterval, &uEnvMap::setUpdateInterval>(this, "mUpdateInterval");
    list->addAccessor<VX_TYPE_CLASSREF, &uEnvMap::getParent, &uEnvMap::setParent>(this, "mpParent");
    list->addMember<VX_TYPE_U32>(this, "mParentNo", &mParentNo);
    list->addMember<VX_TYPE_F32>(this, "mCubicBlurPow", &mCubicBlurPow);
    list->addAccessorCustom<&uEnvMap::getCubeMap, &uEnvMap::setCubeMap>(this, "mpCubeMap", "resource");
    list->addAccessor<VX_TYPE_CLASSREF, &uEnvMap::getCubeMapFace>(this, "mpCubeMapFace",
                                                                  VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &uEnvMap::getSourceProperty, nullptr, &uEnvMap::getSourceCountProperty>(
        this, "mpCubeMapSource", VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
    list->addAccessor<VX_TYPE_BOOL, &uEnvMap::getSceneEnable, &uEnvMap::setSceneEnable>(this, "mSceneEnable",
                                                                                        VxProperty::ATTR_NOSAVE);
    list->addAccessor<VX_TYPE_CLASSREF, &uEnvMap::getScene>(this, "mpScene",
                                                            VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
}

// Covers only the textures that setCubeMap derives from the size of the cube. The cube resource
// and the Scene are released separately.
void uEnvMap::destroyTextures() {
    for (nDraw::Texture*& t : mpCubeMapSource) {
        if (t) t->release();
        t = nullptr;
    }
    if (mpCubeMapFace) mpCubeMapFace->release();
    if (mpFaceDepth) mpFaceDepth->release();
    mpCubeMapFace = nullptr;
    mpFaceDepth = nullptr;
}

void uEnvMap::setCubeMap(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    if (r == mpCubeMap) return;
    if (r && !r->addRef()) return;
    if (mpCubeMap) mpCubeMap->release();
    mpCubeMap = r;
    // Clearing the cube leaves the working textures allocated. draw stops at the null resource,
    // and the next cube or the destructor releases them.
    if (!r) return;
    destroyTextures();
    const rTexture* texture = r->as<rTexture>();
    const nDraw::Texture* cube = texture ? texture->getTexture() : nullptr;
    const u32 size = cube ? cube->getWidth() : 0;
    const u32 levels = cube ? cube->getLevelCount() : 0;
    // A resource without a texture leaves the working textures null, and draw then returns at its
    // first test.
    if (size && levels) {
        for (nDraw::Texture*& t : mpCubeMapSource)
            t = new nDraw::Texture(size, size, levels, 6, kRingFormat, nDraw::Buffer::USAGE_RENDER_TARGET,
                                   nDraw::Texture::MISC_CUBE, nullptr, nullptr);
        const nDraw::Texture::PoolDesc face = {
            getDTI()->getName(), kFaceName, size, size, levels, 1, kFaceFormat, nDraw::Buffer::USAGE_RENDER_TARGET, 0};
        // One flat texture with all levels serves every face in turn. It takes the direct face
        // render at level 0 and the blur output at the others, because a blur pass reads the
        // target cube and cannot write to it at the same time.
        mpCubeMapFace = new nDraw::Texture(face);
        mpFaceDepth = new nDraw::Texture(size, size, levels, 1, kEnvMapDepthFormat, nDraw::Buffer::USAGE_DEPTH_STENCIL,
                                         0, nullptr, nullptr);
    }
    applyInterval(mUpdateInterval);
    createScene();
}

// Starts the cycle over for a new interval, a new cube or a change of the stereo setting. An
// interval of 0 is raised to 1, which also keeps mFramesPerCycle above 0, as the modulo in draw
// requires.
void uEnvMap::applyInterval(u32 n) {
    n = n < 1 ? 1 : n;
    mUpdateInterval = n;
    // Stereo halves the cycle, rounded up: an interval of 5 takes 3 frames and an interval of 1
    // still takes 1.
    mFramesPerCycle = stereoOn() ? (n + 1) / 2 : n;
    // Starting at the last frame makes the next draw finish a whole cube at once, even with time
    // sharing. Under stereo the counter can lie past the cycle's end, for example 3 with 2 frames
    // per cycle; planWork counts that as one frame left.
    mFrameCounter = n - 1;
    mCycleHold = n - 1;
    mCycle = 0;
    mFacesDone = 0;
    mLevelsDone = 0;
}

void uEnvMap::setUpdateInterval(u32 n) {
    if (n == mUpdateInterval) return;
    applyInterval(n);
}

void uEnvMap::setTimeSharedRendering(bool on) {
    if (on == mTimeSharedRendering) return;
    mTimeSharedRendering = on;
    // The progress starts over but the frame counter and the cycle go on, so the whole cube is
    // planned again for the frames that remain.
    mFacesDone = 0;
    mLevelsDone = 0;
}

void uEnvMap::setSceneEnable(bool on) {
    if (on == mSceneEnable) return;
    mSceneEnable = on;
    createScene();
}

void uEnvMap::createScene() {
    // The Scene takes its size from the cube, so without one there is nothing to build. setCubeMap
    // calls this again once a cube is set.
    if (!mpCubeMap) return;
    if (mpScene) mpScene->release();
    mpScene = nullptr;
    if (!mSceneEnable) return;
    const rTexture* texture = mpCubeMap->as<rTexture>();
    const nDraw::Texture* cube = texture ? texture->getTexture() : nullptr;
    const u32 size = cube ? cube->getWidth() : 0;
    if (size) mpScene = new nDraw::Scene(size, size, 2, 0, 0x4010, 0.0f, 0, 1, 1, 0);
}

void uEnvMap::startup() {
    if (mpCubeMap) return;
    sResource* resources = sResource::getInstance();
    cResource* r = resources ? resources->getResource(&rRenderTargetTexture::DTI, kDefaultCube, 1) : nullptr;
    if (!r) return;
    setCubeMap(&r);
    // Gives back the reference from getResource; setCubeMap holds its own.
    r->release();
}

void uEnvMap::move() {
    if (mParent.get() && !mParent->isActive()) mParent = nullptr;
    const bool stereo = stereoOn();
    // The length of a cycle depends on the stereo setting, so a change makes the old counters
    // meaningless and the cycle restarts with the same interval.
    if (stereo != mStereoLatch) {
        mStereoLatch = stereo;
        applyInterval(mUpdateInterval);
    }
}

void uEnvMap::movePassC() { setSceneEnable(sceneFlag()); }

void uEnvMap::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    // The latched centre has to move as well, because the rest of a running cycle still renders
    // from it.
    mRenderCenter = {mRenderCenter.x + offset.x, mRenderCenter.y + offset.y, mRenderCenter.z + offset.z, 0.0f};
    if (!mParent.get()) mCenterPos = {mCenterPos.x + offset.x, mCenterPos.y + offset.y, mCenterPos.z + offset.z, 0.0f};
}

// The camera option outranks the parent, and a parent without a matrix leaves the plain
// mCenterPos. The draw context is needed for the eye, which is why the centre is taken here and
// not in move.
void uEnvMap::latchCenter(const cDraw* draw) {
    mRenderCenter = mCenterPos;
    if (mCameraTarget) {
        const f32* eye = draw->getEyePosition();
        const f32* dir = draw->getViewDirection();
        const f32 d = draw->getViewParam();
        // The centre lies on the view ray at the view parameter's distance: an eye at (0, 10, 0)
        // looking along +Z with 5 gives (0, 10, 5).
        mRenderCenter = {eye[0] + dir[0] * d, eye[1] + dir[1] * d, eye[2] + dir[2] * d, 0.0f};
    } else if (cUnit* parent = mParent.get()) {
        uCoord* coord = parent->as<uCoord>();
        if (const VxMatrix* m = coord ? coord->getWorldMatrix(static_cast<s32>(mParentNo)) : nullptr)
            mRenderCenter = vxTransformPoint(mCenterPos, *m);
    }
    mRenderCenter.w = 0.0f;
    mRelatchCenter = false;
}

// Returns how many faces to render and how many levels to blur in this draw. Level 0 comes from
// the faces, so only levelCount - 1 levels need a blur. The counters are read but not changed;
// draw adds the work once it is recorded.
uEnvMap::Plan uEnvMap::planWork(u32 levelCount) const {
    const u32 facesLeft = mFacesDone < 6 ? 6 - mFacesDone : 0;
    const u32 levels = levelCount ? levelCount - 1 : 0;
    const u32 levelsLeft = mLevelsDone < levels ? levels - mLevelsDone : 0;
    if (mTimeSharedRendering) {
        u32 framesLeft = mFramesPerCycle > mFrameCounter ? mFramesPerCycle - mFrameCounter : 0;
        if (framesLeft == 0) framesLeft = 1;
        if (facesLeft + levelsLeft == 0) return {0, 0};
        // Rounding down moves the remainder to later frames, and the last frame takes all that is
        // left. With 9 levels and 4 frames there are 6 + 8 = 14 steps: 14 / 4 = 3 faces, 11 / 3 =
        // 3 faces, 8 / 2 = 4 levels, then 4 / 1 = 4 levels. The minimum of 1 covers cycles with
        // more frames than steps.
        u32 n = (facesLeft + levelsLeft) / framesLeft;
        if (n < 1) n = 1;
        // Faces come first and levels only get what remains, so no level is blurred before all six
        // faces exist.
        const u32 faces = facesLeft < n ? facesLeft : n;
        const u32 rest = n - faces;
        return {faces, rest < levelsLeft ? rest : levelsLeft};
    }
    // Without time sharing the first draw of a cycle does everything and the other draws of that
    // cycle do nothing.
    if (mFacesDone < 6) return {facesLeft, levelsLeft};
    return {0, 0};
}

// Writes four vertices of five floats, the clip position and then the cube direction. Face 0
// starts with -1, 1, 1, 1, 1. A face number of 6 or more leaves the buffer untouched.
void uEnvMap::faceQuad(u32 face, f32 out[20]) {
    if (face >= 6) return;
    for (u32 c = 0; c < 4; ++c, out += 5) {
        out[0] = kClip[c][0];
        out[1] = kClip[c][1];
        out[2] = kCorners[face][c][0];
        out[3] = kCorners[face][c][1];
        out[4] = kCorners[face][c][2];
    }
}

// This is a quarter of the tangent of the angle at which the squared cosine, raised to the power,
// falls to 0.125. A power of 3 gives a squared cosine of 0.5, a tangent of 1 and a spread of 0.25;
// a power of 1 gives about 0.66. A higher power thus means a narrower blur, and powers below 1
// count as 1.
f32 uEnvMap::blurSpread(f32 power) {
    const f32 p = power < 1.0f ? 1.0f : power;
    return 0.25f * std::sqrt(1.0f / std::pow(0.125f, 1.0f / p) - 1.0f);
}

nDraw::Texture* uEnvMap::result() const {
    const rTexture* texture = mpCubeMap ? mpCubeMap->as<rTexture>() : nullptr;
    return texture ? texture->getTexture() : nullptr;
}

// With one frame per cycle nothing is left to fade, so the visible cube is rendered directly. An
// interval of 2 under stereo also ends up here, as (2 + 1) / 2 is 1.
nDraw::Texture* uEnvMap::workTarget() const {
    return mFramesPerCycle <= 1 ? result() : mpCubeMapSource[mCycle % kRingSize];
}

void uEnvMap::draw(cDraw* draw) {
    nDraw::Texture* out = result();
    if (!draw || !mpCubeMap || !out || !mpCubeMapFace || !mpFaceDepth) return;
    if (mRelatchCenter) latchCenter(draw);
    const u32 levelCount = out->getLevelCount();
    const Plan plan = planWork(levelCount);
    nDraw::Texture* target = workTarget();

    envMapSelectSet(draw, 0, 1);
    draw->beginSection(kEnvMapFaceViewBits, "EnvCube");
    // The faces take the tone map that covers the section's views.
    if (const sScene* scene = sScene::getInstance()) scene->applyToneMap(draw);
    if (target) {
        // The faces start at mFacesDone, so the counter may only grow after the loop.
        for (u32 i = 0; i < plan.faces; ++i) renderFace(draw, mFacesDone + i, target);
        mFacesDone += plan.faces;
        for (u32 j = 0; j < plan.levels; ++j) {
            const u32 level = mLevelsDone + 1 + j;
            // The power halves with each level and the blur widens: 8 at level 1, 4 at level 2, 1
            // at level 4. blurLevel raises anything lower to 1.
            blurLevel(draw, level, std::ldexp(mCubicBlurPow, 1 - static_cast<s32>(level)), target);
        }
        mLevelsDone += plan.levels;
        // The fade runs in every frame of a longer cycle, also when the plan was empty, because
        // its weight follows the frame counter.
        if (mFramesPerCycle > 1) crossFade(draw);
    }
    draw->endSection();

    mFrameCounter = (mFrameCounter + 1) % mFramesPerCycle;
    // Under the Stereo setting with an interval of 2 or more the hold keeps
    // the cycle where it is.
    if (mFrameCounter == 0 && (!stereoOn() || mCycleHold == 0)) {
        // The count runs from 0 to 5 and then returns to 3, not to 0. Cycles 0 and 1, which
        // crossFade treats as the start, therefore come back only after applyInterval.
        mCycle = mCycle + 1 == 6 ? 3 : mCycle + 1;
        mFacesDone = 0;
        mLevelsDone = 0;
        // The new centre is taken as the old cycle ends, so all faces of the next one share it.
        latchCenter(draw);
    }
}

// Copies source over one view of the target, where view is face * levels + level and size has to
// be the width of that level.
void uEnvMap::copyInto(cDraw* draw, nDraw::Texture* target, u32 view, u32 size, nDraw::Texture* source) {
    draw->setRenderTarget(target->getRenderTargetView(view), nullptr, 0);
    const s32 viewport[4] = {0, 0, static_cast<s32>(size), static_cast<s32>(size)};
    const s32 extent[2] = {static_cast<s32>(size), static_cast<s32>(size)};
    // The one-tap kernel: the source texel itself.
    draw->setTechnique(kCopyTechnique, 0);
    nScreenPass::setPresetShader(draw, 1);
    nScreenPass::bindVariant(draw, OBJ_COPY_VARIANT, kCopyVariant, kCopyVariantKey);
    nScreenPass::useScreenStates(draw, cDraw::OBJ_BLEND_ALL);
    if (f32* k = draw->writeConstantBlock(OBJ_COPY_KERNEL, 52)) {
        k[0] = 0.0f;
        k[1] = 0.0f;
        k[2] = 1.0f;
        k[3] = 1.0f;
        k[4] = 0.0f;
        k[48] = 1.0f;
    }
    draw->bindTexture(OBJ_COPY_SOURCE, source);
    nScreenPass::drawScreenPass(draw, viewport, viewport, extent);
}

void uEnvMap::renderFace(cDraw* draw, u32 face, nDraw::Texture* target) {
    const u32 size = target->getWidth();
    const s32 viewport[4] = {0, 0, static_cast<s32>(size), static_cast<s32>(size)};
    // The colour is unpacked from the lowest byte up, so 0x800000FF clears to 1, 0, 0 and about
    // 0.5. Only the direct path uses it.
    const f32 clear[4] = {
        static_cast<f32>(mBkColor & 0xFFu) / 255.0f, static_cast<f32>((mBkColor >> 8) & 0xFFu) / 255.0f,
        static_cast<f32>((mBkColor >> 16) & 0xFFu) / 255.0f, static_cast<f32>(mBkColor >> 24) / 255.0f};
    envMapSelectSet(draw, 0, face);
    // A field of view of 90 degrees with an aspect of 1 lets the six faces meet at their edges
    // without gap or overlap.
    const VxMatrix projection = matrixPerspectiveLH(mNear, mFar, kVxPi * 0.5f, 1.0f);
    const VxVector4 at = vxAdd(mRenderCenter, kFaces[face].look);
    const VxMatrix view = matrixLookAtLH(mRenderCenter, at, kFaces[face].up);
    const bool throughScene = mSceneEnable && mpScene;
    nDraw::Texture* source = mpCubeMapFace;
    if (throughScene) {
        envMapSelectSet(draw, 0, 100);
        draw->setView(view, projection, viewport, kEnvMapViewParam);
        drawScenePasses(draw, mpScene, kEnvMapFaceViewBits, "SceneEnv");
        source = mpScene->mpRTMainTarget;
    } else {
        draw->beginSection(kEnvMapFaceViewBits, "EnvCube");
        envMapSelectSet(draw, 1, 100);
        draw->setView(view, projection, viewport, kEnvMapViewParam);
        draw->setRenderTarget(mpCubeMapFace->getRenderTargetView(0), mpFaceDepth->getDepthStencilView(0), 0);
        draw->clear(0x3F, clear, 1.0f, 0);
    }
    if (sUnit* units = sUnit::getInstance()) units->draw(draw);
    envMapSelectSet(draw, 24, 100);
    // The view index selects level 0 of the face. The copy has to come before the next face, which
    // draws into the same source texture.
    copyInto(draw, target, face * target->getLevelCount(), size, source);
    draw->closeSection();
}

void uEnvMap::drawFaceQuad(cDraw* draw, u32 face) {
    draw->setVertexFormat(0, kCubeFormat);
    if (((draw->getState().shaderKey >> 21) & 0xFFu) != kEnvMapStrip) draw->setPrimitive(kEnvMapStrip);
    draw->commitState();
    if (auto* v = static_cast<f32*>(draw->allocVertexData(4, 20))) faceQuad(face, v);
    draw->endDraw();
}

// Blurs all six faces of one level in four rounds, each with the sampling axes turned further. The
// level has to be at least 1, since the first round reads level - 1.
void uEnvMap::blurLevel(cDraw* draw, u32 level, f32 power, nDraw::Texture* target) {
    const f32 p = power < 1.0f ? 1.0f : power;
    const f32 k = blurSpread(p);
    const u32 levels = target->getLevelCount();
    const u32 size = levelSize(target->getWidth(), level);
    const s32 viewport[4] = {0, 0, static_cast<s32>(size), static_cast<s32>(size)};
    envMapSelectSet(draw, 22, level);
    for (u32 r = 0; r < 4; ++r) {
        for (u32 f = 0; f < 6; ++f) {
            // The quaternion takes half the rotation angle, so the four rounds turn the up vector
            // by 0, 45, 90 and 135 degrees about the face axis.
            const f32 half = static_cast<f32>(r) * kVxPi / 8.0f;
            const VxVector4& axis = kFaces[f].look;
            const f32 s = std::sin(half);
            const VxMatrix rotation = quaternionToMatrix({axis.x * s, axis.y * s, axis.z * s, std::cos(half)});
            const VxVector4 up = vxTransformVector(kFaces[f].up, rotation);
            draw->setRenderTarget(mpCubeMapFace->getRenderTargetView(level), nullptr, 0);
            draw->setViewport(viewport);
            if (f32* b = draw->writeConstantBlock(OBJ_CUBE_PARAMS, kParamWords)) {
                b[0] = up.x;
                b[1] = up.y;
                b[2] = up.z;
                b[3] = k;
                b[4] = p;
                // The first round reads the finer level above; the later ones read this level
                // again and refine what the rounds before left there.
                b[5] = static_cast<f32>(r == 0 ? level - 1 : level);
                b[6] = 0.0f;
                b[7] = 0.0f;
            }
            draw->setTechnique(kCubeTechnique, 0);
            nScreenPass::useScreenStates(draw, cDraw::OBJ_BLEND_ALL);
            draw->bindTexture(OBJ_CUBE_SOURCE, target);
            drawFaceQuad(draw, f);
            // The result goes back at once, so the following faces and rounds already sample the
            // updated cube.
            copyInto(draw, target, f * levels + level, size, mpCubeMapFace);
        }
    }
}

// Writes every face and level of the visible cube from two cubes of the ring, so that it changes
// gradually while the next cube is being built.
void uEnvMap::crossFade(cDraw* draw) {
    nDraw::Texture* out = result();
    // In cycles 0 and 1 both inputs are slot 0, the one that cycle 0 fills, as there are not yet
    // two finished cubes to fade between.
    nDraw::Texture* older = mpCubeMapSource[mCycle < 2 ? 0 : (mCycle + 1) % kRingSize];
    nDraw::Texture* newer = mpCubeMapSource[mCycle < 2 ? 0 : (mCycle + 2) % kRingSize];
    if (!out || !older || !newer) return;
    // With an interval of 4 and no stereo the weights are 0, 0.25, 0.5 and 0.75. The counter stays
    // below the interval, so the weight does not reach 1.
    const f32 weight = static_cast<f32>(mFrameCounter) / static_cast<f32>(mUpdateInterval);
    const u32 levels = out->getLevelCount();
    envMapSelectSet(draw, 22, 100);
    for (u32 f = 0; f < 6; ++f) {
        for (u32 j = 0; j < levels; ++j) {
            const u32 size = levelSize(out->getWidth(), j);
            const s32 viewport[4] = {0, 0, static_cast<s32>(size), static_cast<s32>(size)};
            draw->setRenderTarget(out->getRenderTargetView(f * levels + j), nullptr, 0);
            draw->setViewport(viewport);
            if (f32* b = draw->writeConstantBlock(OBJ_CUBE_PARAMS, kParamWords)) {
                std::memset(b, 0, kParamWords * sizeof(f32));
                // The level to read is passed in the same slot as in blurLevel, and the weight
                // takes the next one, which the blur leaves at 0.
                b[5] = static_cast<f32>(j);
                b[6] = weight;
            }
            draw->setTechnique(kCubeTechnique, 1);
            nScreenPass::useScreenStates(draw, cDraw::OBJ_BLEND_ALL);
            draw->bindTexture(OBJ_CUBE_SOURCE, older);
            draw->bindTexture(OBJ_CUBE_NEWER, newer);
            drawFaceQuad(draw, f);
        }
    }
}
