/*
 * Turns the cameras bound to twelve viewports into the matrices, regions and culling planes the
 * renderer draws with. Once a frame the update fixes each region, gives the camera its aspect,
 * keeps the last matrices and takes new ones, then derives the planes from them. Drawing runs
 * later, reached through the render hooks: it blends the stored matrices into separate draw
 * matrices, sets up the draw context and runs the unit pass per visible viewport. A viewport with
 * a scene texture first gets a scene of its own, and the texture resource is switched to show that
 * scene's output until the viewport lets it go. The rectangles no screen viewport covers are
 * worked out separately.
 */
#include "engine/scene/sCamera.h"

#include <cmath>

#include "engine/app/sMain.h"
#include "engine/base/VxBytes.h"
#include "engine/core/VxCrc.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxVectorOps.h"
#include "engine/render/device/RenderHooks.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScenePasses.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/sVibration.h"
#include "engine/scene/uCamera.h"

VX_DTI_DEFINE(sCamera, cSystem, 0);
VX_DTI_DEFINE_NAMED(sCamera::Viewport, "sCamera::Viewport", VxObject, 0);

std::atomic<sCamera*> sCamera::sInstance{nullptr};

namespace {

// The renderer's frame reaches the camera system through its hooks.
[[maybe_unused]] const bool kCameraRenderHooks = [] {
    // The hooks are filled during static initialisation, before any camera system need exist. Each
    // one looks the instance up when called, so it does nothing, or answers false or 0, while
    // there is none, and nothing has to be unhooked when the system is destroyed.
    nRenderHooks::Cameras& hooks = nRenderHooks::cameras();
    hooks.drawViewports = [](cDraw* draw, nDraw::Scene* scene, u32 display) {
        if (sCamera* cameras = sCamera::getInstance()) cameras->drawViewports(draw, scene, display);
    };
    hooks.clearOutsideViewports = [](cDraw* draw, const s32 rect[4]) {
        if (sCamera* cameras = sCamera::getInstance()) cameras->clearOutsideViewports(draw, rect);
    };
    hooks.refreshScreenRect = [] {
        if (sCamera* cameras = sCamera::getInstance()) cameras->refreshScreenRect();
    };
    hooks.paused = [] {
        const sCamera* cameras = sCamera::getInstance();
        return cameras && cameras->mPause;
    };
    hooks.prevFrameBlend = [] {
        const sCamera* cameras = sCamera::getInstance();
        return cameras ? cameras->mPrevFrameBlend : 0.0f;
    };
    return true;
}();

}  // namespace

namespace {

// Below this length a normal is left unscaled, which keeps a degenerate frustum side from dividing
// by zero.
constexpr f32 kNormalGuard = kVxEpsilon;

// Builds the plane with unit normal n and w = -(n . point), so that planeDistance is 0 at the
// point and positive on the side the normal faces. Normal (0,0,2) through (0,0,5) becomes
// (0,0,1,-5); a point at z = 7 is then at distance 2.
VxVector4 planeThrough(const VxVector4& normal, const VxVector4& point) {
    VxVector4 n = vxXYZ(normal);
    const f32 len = vxLength3(n);
    if (len >= kNormalGuard) n = vxScale(n, 1.0f / len);
    n.w = -vxDot3(n, point);
    return n;
}

f32 planeDistance(const VxVector4& plane, const VxVector4& p) { return vxDot3(plane, p) + plane.w; }

}  // namespace

// ---- Viewport ----

sCamera::Viewport::Viewport() = default;

// Goes through the setter so that the texture resource gets its own target back before the
// viewport's reference to it is dropped.
sCamera::Viewport::~Viewport() { setSceneTexture(nullptr, 0, 0); }

void sCamera::Viewport::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_U8>(this, "mNo", &mNo, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_BOOL>(this, "mVisible", &mVisible);
    list->addMember<VX_TYPE_U8>(this, "mDisplay", &mDisplay);
    list->addMember<VX_TYPE_U8>(this, "mPriority", &mPriority);
    list->addMember<VX_TYPE_U8>(this, "mMode", &mMode);
    list->addMember<VX_TYPE_RECT>(this, "mRegion", &mRegion);
    list->addAccessor<VX_TYPE_CLASSREF, &Viewport::getCameraUnit, &Viewport::setCameraUnit>(this, "mpCamera");
    list->addAccessor<VX_TYPE_CLASSREF, &Viewport::getTestCameraUnit, &Viewport::setTestCameraUnit>(this,
                                                                                                    "mpTestCamera");
}

// The cast is unchecked. It holds because the typed setter takes only a uCamera and the property
// setters test the class before they store a unit, so any new way to fill the link must keep that
// rule.
uCamera* sCamera::Viewport::getCamera() const { return static_cast<uCamera*>(mCamera.get()); }
void sCamera::Viewport::setCamera(uCamera* camera) { mCamera = camera; }
uCamera* sCamera::Viewport::getTestCamera() const { return static_cast<uCamera*>(mTestCamera.get()); }
void sCamera::Viewport::setTestCamera(uCamera* camera) { mTestCamera = camera; }

// Only cameras are taken from a property.
void sCamera::Viewport::setCameraUnit(cUnit* unit) { mCamera = unit && unit->isKindOf(&uCamera::DTI) ? unit : nullptr; }
void sCamera::Viewport::setTestCameraUnit(cUnit* unit) {
    mTestCamera = unit && unit->isKindOf(&uCamera::DTI) ? unit : nullptr;
}

// The scene must be released while mpSceneTexture still names the old texture, because
// releaseTextureScene hands the old resource its target back. With the same texture and only a new
// size, the scene goes, the reference stays, and the next draw makes a scene of the new size.
void sCamera::Viewport::setSceneTexture(rRenderTargetTexture* texture, u32 width, u32 height) {
    // Another texture or size takes a scene of its own.
    if (texture != mpSceneTexture || width != mSceneTextureWidth || height != mSceneTextureHeight)
        releaseTextureScene();
    mSceneTextureWidth = width;
    mSceneTextureHeight = height;
    if (texture == mpSceneTexture) return;
    if (mpSceneTexture) mpSceneTexture->release();
    // When the reference can't be taken the viewport holds no texture, and so counts as a screen
    // viewport again.
    mpSceneTexture = texture && texture->addRef() ? texture : nullptr;
}

// Makes the scene on first use and keeps it for later frames, so only the clear colour and the
// texture's link to the output are renewed on each call. drawViewports calls it for all visible
// texture viewports before it records any of them.
nDraw::Scene* sCamera::Viewport::takeTextureScene(const nDraw::Scene* like, u32 clearColor) {
    rRenderTargetTexture* texture = mpSceneTexture;
    if (!texture) return nullptr;
    if (!mpTextureScene) {
        u32 w = mSceneTextureWidth, h = mSceneTextureHeight;
        // If either stored size is 0, both are taken from the texture's own target. A size that is
        // still 0, or above kMaxSize, makes no scene.
        if (w == 0 || h == 0) {
            const nDraw::Texture* own = texture->getTexture();
            w = own ? own->getWidth() : 0;
            h = own ? own->getHeight() : 0;
        }
        if (w == 0 || h == 0 || w > rRenderTargetTexture::kMaxSize || h > rRenderTargetTexture::kMaxSize)
            return nullptr;
        // The renderer's modes at the texture's fixed size, without
        // multisampling. Its targets hold plain colour: the screen's scene
        // samples the texture as any texture and encodes it once for the
        // window, as it does what it draws itself (sRGB-encoded texels read
        // as they are stored would be encoded twice).
        const u32 flags = like
            ? (like->getFlags() & ~nDraw::Scene::FLAG_SCREEN_RELATIVE) | nDraw::Scene::FLAG_LINEAR_TARGETS
            : nDraw::Scene::FLAG_LINEAR_TARGETS;
        auto* made =
            new nDraw::Scene(w, h, like ? like->getHDRMode() : 0, 0, flags, like ? like->mHDREmphasis : 0.0f,
                             clearColor, like ? like->getLightAccumulationCount() : 1,
                             like ? like->getLightAccumulationMode() : 3, like ? like->getTranslucentSizeMode() : 0);
        // A scene without an output to show is given up at once. As nothing is stored, the next
        // draw tries again.
        if (made->isEmpty() || !made->getSetResolve(24)) {
            made->release();
            return nullptr;
        }
        mpTextureScene = made;
    }
    mpTextureScene->mClearColor = clearColor;
    // The texture shows the scene's output; one loaded again since holds a
    // target of its own, which is kept to be given back.
    nDraw::Texture* output = mpTextureScene->getSetResolve(24);
    // The output gets a reference for the resource, and the target it replaces gets one for the
    // viewport before setTexture swaps them. When the resource already shows the output nothing is
    // done, so repeated frames add no references.
    if (texture->getTexture() != output && output->addRef()) {
        if (mpTextureTarget) mpTextureTarget->release();
        mpTextureTarget = texture->getTexture();
        if (mpTextureTarget && !mpTextureTarget->addRef()) mpTextureTarget = nullptr;
        texture->setTexture(output);
    }
    return mpTextureScene;
}

// Undoes takeTextureScene. The resource gets its target back only if it still shows this scene's
// output; if it was loaded again since, it keeps what it has and the held target is just released.
void sCamera::Viewport::releaseTextureScene() {
    if (mpTextureScene) {
        nDraw::Texture* output = mpTextureScene->getSetResolve(24);
        if (mpSceneTexture && output && mpSceneTexture->getTexture() == output) {
            // The held reference passes back to the resource.
            mpSceneTexture->setTexture(mpTextureTarget);
            // Cleared because the resource now owns this reference; otherwise the release at the
            // end would drop it a second time.
            mpTextureTarget = nullptr;
        }
        mpTextureScene->release();
        mpTextureScene = nullptr;
    }
    if (mpTextureTarget) mpTextureTarget->release();
    mpTextureTarget = nullptr;
}

// Lets an owner that has just changed the mode have the region at once instead of waiting for the
// next update. Without a camera system the region stays as it is.
void sCamera::Viewport::updateRegion() {
    if (sCamera* system = sCamera::getInstance()) {
        system->refreshScreenRect();
        system->computeRegion(*this);
    }
}

// Works from the stored view and projection, so both must be current before the call. All six
// normals point into the frustum: a point is inside when no plane gives a negative distance, which
// is what the culling tests rely on.
void sCamera::Viewport::updatePlanes() {
    const uCamera* camera = getCamera();
    if (!camera) return;
    const VxMatrix& v = mView;
    const VxVector4 t = vxRow(v, 3);
    // Inverts the view's rigid transform: the rotation's columns are the camera's axes in the
    // world, and row 3 is the translation. With no rotation and t = (0,0,-10) the eye is at
    // (0,0,10) and, as the camera looks along minus the third axis, f is (0,0,-1).
    const VxVector4 eye = {-(v.m[0][0] * t.x + v.m[0][1] * t.y + v.m[0][2] * t.z),
                           -(v.m[1][0] * t.x + v.m[1][1] * t.y + v.m[1][2] * t.z),
                           -(v.m[2][0] * t.x + v.m[2][1] * t.y + v.m[2][2] * t.z), 0.0f};
    const VxVector4 x = {v.m[0][0], v.m[1][0], v.m[2][0], 0.0f};
    const VxVector4 y = {v.m[0][1], v.m[1][1], v.m[2][1], 0.0f};
    const VxVector4 f = {-v.m[0][2], -v.m[1][2], -v.m[2][2], 0.0f};
    const f32 nearDist = camera->mNearPlane;
    const f32 farDist = camera->mFarPlane;
    const VxVector4 c = vxAdd(eye, vxScale(f, nearDist));
    // Half the width of the near rectangle, from the projection's x scale: near 0.5 and scale 2
    // give 0.25. A scale of 0 gives 0 instead of a division by zero.
    const f32 w = mProjection.m[0][0] != 0.0f ? nearDist / mProjection.m[0][0] : 0.0f;
    const f32 h = mProjection.m[1][1] != 0.0f ? nearDist / mProjection.m[1][1] : 0.0f;
    const VxVector4 xw = vxScale(x, w), yh = vxScale(y, h);
    const VxVector4 lt = vxAdd(vxSub(c, xw), yh), rt = vxAdd(vxAdd(c, xw), yh);
    const VxVector4 lb = vxSub(vxSub(c, xw), yh), rb = vxSub(vxAdd(c, xw), yh);
    const VxVector4 elt = vxSub(lt, eye), ert = vxSub(rt, eye), elb = vxSub(lb, eye), erb = vxSub(rb, eye);
    // The order of the two edges in each cross product decides which way the normal faces.
    // Swapping them turns the plane outwards and culls what is in view. For a camera looking along
    // -z with 45 degree half angles, the top plane's normal faces down and forward,
    // (0,-0.71,-0.71).
    mPlane[PLANE_TOP] = planeThrough(vxCross3(elt, ert), lt);
    mPlane[PLANE_LEFT] = planeThrough(vxCross3(elb, elt), lt);
    mPlane[PLANE_BOTTOM] = planeThrough(vxCross3(erb, elb), lb);
    mPlane[PLANE_RIGHT] = planeThrough(vxCross3(ert, erb), rb);
    mPlane[PLANE_NEAR] = {f.x, f.y, f.z, -vxDot3(f, c)};
    // The far plane faces back to the eye. With the eye at z = 10, looking along -z, and a far
    // distance of 100, it is (0,0,1,90): z = -50 gives 40 and is inside, z = -100 gives -10 and is
    // outside.
    mPlane[PLANE_FAR] = {-f.x, -f.y, -f.z, vxDot3(f, vxAdd(eye, vxScale(f, farDist)))};
}

// Projects the box's half size onto each normal and rejects the box only when it lies wholly
// behind one plane. A box spanning -3 to -1 against the plane x = 0 facing +x has centre -2 and
// reach 1, so -1 rejects it. A box near a frustum corner can pass while being outside. Until
// planes are first computed they are all zero and reject nothing.
bool sCamera::Viewport::isAabbVisible(const VxVector4& min, const VxVector4& max) const {
    if (!mCamera.get()) return false;
    const VxVector4 c = vxScale(vxAdd(min, max), 0.5f);
    const VxVector4 e = vxSub(max, c);
    for (const VxVector4& p : mPlane) {
        const f32 reach = std::fabs(p.x) * e.x + std::fabs(p.y) * e.y + std::fabs(p.z) * e.z;
        if (planeDistance(p, c) + reach < 0.0f) return false;
    }
    return true;
}

// Rejects the sphere only when its centre is more than the radius behind a plane, so one that just
// touches the plane still counts as visible.
bool sCamera::Viewport::isSphereVisible(const VxVector4& centre, f32 radius) const {
    if (!mCamera.get()) return false;
    for (const VxVector4& p : mPlane)
        if (planeDistance(p, centre) < -radius) return false;
    return true;
}

// ---- sCamera ----

sCamera::sCamera() {
    for (u32 i = 0; i < kViewports; ++i) {
        mViewport[i].mNo = static_cast<u8>(i);
        // Priorities run against the numbers: viewport 0 gets 11 and viewport 11 gets 0.
        // drawViewports puts them in the sort word.
        mViewport[i].mPriority = static_cast<u8>(kViewports - 1 - i);
    }
    mViewport[0].mVisible = true;
    refreshScreenRect();
    // Twice the screen each way, so the screen rectangle has to be refreshed first. The default
    // 1280 by 720 gives 2560 by 1440.
    mVirtualRect = {0, 0, 2 * mScreenRect.right, 2 * mScreenRect.bottom};
    // Published last, so a hook that finds the instance finds it fully set up.
    sInstance.store(this, std::memory_order_release);
}

sCamera::~sCamera() {
    sCamera* self = this;
    // Withdraws the pointer only if it still names this object; a system created later stays
    // published.
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    for (Viewport& v : mViewport) v.setSceneTexture(nullptr, 0, 0);
}

void sCamera::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMemberArray<VX_TYPE_CLASS>(this, "mViewport", mViewport);
    list->addMember<VX_TYPE_COLOR>(this, "mBGColor", &mBGColor);
    list->addMember<VX_TYPE_COLOR>(this, "mBlankColor", &mBlankColor);
    list->addMember<VX_TYPE_RECT>(this, "mVirtualRect", &mVirtualRect);
    list->addMember<VX_TYPE_BOOL>(this, "mPause", &mPause);
}

// The virtual rectangle, pause, frame blend and capture offsets also keep their values here.
void sCamera::reset() {
    VxSystemLock::Guard guard(getLock());
    for (u32 i = 0; i < kViewports; ++i) {
        Viewport& v = mViewport[i];
        v.setCamera(nullptr);
        v.mVisible = false;
        v.mMode = 0;
        v.mPriority = static_cast<u8>(kViewports - 1 - i);
        v.setSceneTexture(nullptr, 0, 0);
        v.mReadRect = {0, 0, 0, 0};
    }
    mViewport[0].mVisible = true;
    mBGColor = 0xFF404040u;
    mBlankColor = 0xFF000000u;
}

void sCamera::refreshScreenRect() {
    const sRender* render = sRender::getInstance();
    // Without a renderer, or while its size is still zero, the last known rectangle stays in use,
    // so the regions don't collapse.
    if (!render || render->mScreenSize.w == 0 || render->mScreenSize.h == 0) return;
    mScreenRect = {0, 0, static_cast<s32>(render->mScreenSize.w), static_cast<s32>(render->mScreenSize.h)};
}

void sCamera::computeRegion(Viewport& v) {
    VxRect b = mScreenRect;
    if (v.mpSceneTexture) b = {0, 0, static_cast<s32>(v.mSceneTextureWidth), static_cast<s32>(v.mSceneTextureHeight)};
    // Neighbouring parts share the same midpoint, so an odd size leaves neither gap nor overlap: a
    // width of 1281 splits into 0 to 640 and 640 to 1281.
    const s32 x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
    switch (v.mMode) {
        case 0: v.mRegion = b; break;
        case 2: v.mRegion = {b.left, b.top, b.right, y}; break;
        case 3: v.mRegion = {b.left, y, b.right, b.bottom}; break;
        case 4: v.mRegion = {b.left, b.top, x, b.bottom}; break;
        case 5: v.mRegion = {x, b.top, b.right, b.bottom}; break;
        case 6: v.mRegion = {b.left, b.top, x, y}; break;
        case 7: v.mRegion = {b.left, y, x, b.bottom}; break;
        case 8: v.mRegion = {x, b.top, b.right, y}; break;
        case 9: v.mRegion = {x, y, b.right, b.bottom}; break;
        default: break;  // 1, 10 and up: the owner's region
    }
}

void sCamera::update() {
    const sMain* main = sMain::getInstance();
    // While held, the views are still computed, but the previous matrices stay as they were before
    // the hold.
    const bool held = (main && main->isFramePaused()) || mPause;
    refreshScreenRect();
    sVibration* vibration = sVibration::getInstance();
    for (u32 i = 0; i < kViewports; ++i) {
        Viewport& v = mViewport[i];
        computeRegion(v);
        uCamera* camera = v.getCamera();
        if (camera && !camera->isActive()) {
            // The viewport lets go of a dying camera.
            VxSystemLock::Guard guard(getLock());
            v.setCamera(nullptr);
            camera = nullptr;
        }
        if (camera) {
            // The aspect is set before the projection is asked for below. In mode 10 it comes from
            // the whole virtual screen, since the viewport shows only a window of that picture.
            const VxRect& r = v.mMode == 10 ? mVirtualRect : v.mRegion;
            // An empty region keeps the aspect the camera has.
            if (r.right != r.left && r.bottom != r.top)
                camera->mAspect = static_cast<f32>(r.right - r.left) / static_cast<f32>(r.bottom - r.top);
        }
        if (!held) {
            // Must run before the new matrices overwrite these. It also runs for viewports without
            // a camera, whose previous matrices become identity a frame after the current ones.
            v.mPrevView = v.mView;
            v.mPrevProjection = v.mProjection;
        }
        if (!camera) {
            v.mView = vxIdentity();
            v.mProjection = vxIdentity();
            continue;
        }
        if (vibration && vibration->isCameraOutputActive(i))
            vibration->getShakenViewMatrix(&v.mView, i, camera);
        else
            camera->getViewMatrix(&v.mView);
        camera->getProjectionMatrix(&v.mProjection);
        const f32 vw = static_cast<f32>(mVirtualRect.right - mVirtualRect.left);
        const f32 vh = static_cast<f32>(mVirtualRect.bottom - mVirtualRect.top);
        const f32 rw = static_cast<f32>(v.mRegion.right - v.mRegion.left);
        const f32 rh = static_cast<f32>(v.mRegion.bottom - v.mRegion.top);
        if (v.mMode == 10 && vw != 0.0f && vh != 0.0f && rw != 0.0f && rh != 0.0f) {
            // Narrows the projection to the viewport's part of the virtual screen by scaling and
            // shifting clip space. For region 0 to 1280 of a width of 2560, sx is 2 and ox is 1,
            // so x' = 2x + w: clip x from -1 to 0 now spans -1 to 1. The y shift has the opposite
            // sign because regions count downwards and clip y upwards.
            const f32 sx = vw / rw, sy = vh / rh;
            const f32 ox = 2.0f * sx * (0.5f - static_cast<f32>(v.mRegion.left) / vw) - 1.0f;
            const f32 oy = 1.0f - 2.0f * sy * (0.5f - static_cast<f32>(v.mRegion.top) / vh);
            for (auto& row : v.mProjection.m) {
                // Column 3 yields clip w, so the shift is multiplied by w and comes out constant
                // after the perspective divide.
                row[0] = sx * row[0] + ox * row[3];
                row[1] = sy * row[1] + oy * row[3];
            }
        }
        // Comes last, since the planes are read from the matrices just stored.
        v.updatePlanes();
    }
}

// Reuses the matrices of the last update, so changed near and far distances reach culling at once,
// while a moved camera shows only after the next update.
void sCamera::refreshCameraViewports(uCamera* camera) {
    if (!camera || !camera->isActive()) return;
    VxSystemLock::Guard guard(getLock());
    for (Viewport& v : mViewport)
        if (v.getCamera() == camera) v.updatePlanes();
}

bool sCamera::setupDraw(Viewport& v, cDraw* draw) {
    if (!v.mVisible) return false;
    // The screen size can have changed since the update, so the region is worked out again before
    // anything is recorded with it.
    refreshScreenRect();
    computeRegion(v);
    // A mode 10 region lies in virtual screen coordinates; what it shows is drawn over the whole
    // real screen.
    const VxRect& r = v.mMode == 10 ? mScreenRect : v.mRegion;
    v.mDrawView = v.mView;
    v.mDrawProjection = v.mProjection;
    const f32 b = mPrevFrameBlend;
    if (b > 0.0f) {
        // Mixes element by element: a blend of 0.25 takes a quarter of the previous matrix and
        // three quarters of the current one. The results go to the draw matrices only, so culling
        // and the next frame's history keep the unblended values.
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) {
                v.mDrawView.m[row][col] = v.mPrevView.m[row][col] * b + v.mView.m[row][col] * (1.0f - b);
                v.mDrawProjection.m[row][col] =
                    v.mPrevProjection.m[row][col] * b + v.mProjection.m[row][col] * (1.0f - b);
            }
    }
    const s32 width = r.right - r.left, height = r.bottom - r.top;
    // Converts an offset in pixels to clip space, which is 2 wide: half a pixel at width 1280
    // shifts by 1/1280. An empty region gets no shift instead of a division by zero.
    const f32 gx = width != 0 ? mCaptureOffsetX * 2.0f / static_cast<f32>(width) : 0.0f;
    const f32 gy = height != 0 ? mCaptureOffsetY * 2.0f / static_cast<f32>(height) : 0.0f;
    for (auto& row : v.mDrawProjection.m) {
        row[0] += row[3] * gx;
        row[1] += row[3] * gy;
    }
    const uCamera* camera = v.getCamera();
    // The distance from the camera to its target, or 100 when no camera is bound.
    v.mFocusDistance = camera ? vxLength3(vxSub(camera->mCameraPos, camera->mTargetPos)) : 100.0f;
    // Packs the width into the low 16 bits and the height into the 15 above, the layout
    // getTargetSize reads back. An empty region leaves the context's earlier size.
    if (width > 0 && height > 0)
        draw->mTargetSize = (static_cast<u32>(width) & 0xFFFFu) | (static_cast<u32>(height) & 0x7FFFu) << 16;
    const s32 viewport[4] = {r.left, r.top, r.right, r.bottom};
    draw->setView(v.mDrawView, v.mDrawProjection, viewport, v.mFocusDistance);
    return true;
}

void sCamera::drawViewports(cDraw* draw, nDraw::Scene* scene, u32 display) {
    if (!draw) return;
    if (scene) scene->mClearColor = mBGColor;
    if (const auto reset = nRenderHooks::occluders().reset) reset();
    sUnit* units = sUnit::getInstance();
    // Every texture shows its scene before any view records a draw that
    // samples it, whichever display draws it.
    for (Viewport& v : mViewport)
        if (v.mVisible && v.mpSceneTexture) v.takeTextureScene(scene, mBGColor);
    for (u32 i = 0; i < kViewports; ++i) {
        Viewport& v = mViewport[i];
        if (!v.mVisible || v.mDisplay != display) continue;
        // A texture viewport draws over its own scene, or not at all: its
        // units would draw onto the screen's targets.
        nDraw::Scene* target = v.mpSceneTexture ? v.mpTextureScene : scene;
        if (v.mpSceneTexture && !target) continue;
        draw->setRenderTargetSet(0, false);
        // Keeps the low five bits and replaces everything above them with the priority, so
        // viewport 0 with priority 11 gives 11 << 5 = 352. This also clears the high bits
        // copyTextureOutput sets for the viewport before.
        draw->mSortWord = (draw->mSortWord & 0x1Fu) | static_cast<u32>(v.mPriority) << 5;
        draw->mView = static_cast<u8>(i);
        // Has to come before the shadow hook, which is handed the context with this view's
        // matrices already set.
        if (!setupDraw(v, draw)) continue;
        // The shadow system lends the managed shadows their maps for this view.
        if (const auto prepare = nRenderHooks::shadows().prepareView) prepare(draw);
        u8 bytes[16];
        const s32 edges[4] = {v.mRegion.left, v.mRegion.top, v.mRegion.right, v.mRegion.bottom};
        // The edges are written in a fixed byte order, so the key is the same on every platform.
        // It depends on the region alone: two viewports with equal regions share a key.
        for (u32 e = 0; e < 4; ++e) writeLE32(bytes + e * 4, static_cast<u32>(edges[e]));
        draw->mViewKey = crc32(bytes, sizeof(bytes), 0xFFFFFFFFu);
        const char* path = v.mpSceneTexture ? v.mpSceneTexture->getPath() : nullptr;
        const char* name = path && path[0] ? path : "Scene";
        // The scene passes open the view's section; without a scene the
        // section is opened bare.
        const VxRect& read = v.mReadRect;
        const s32 readRect[4] = {read.left, read.top, read.right, read.bottom};
        const bool readPart = v.mpSceneTexture && read.right > read.left && read.bottom > read.top;
        if (target)
            drawScenePasses(draw, target, 1, name, readPart ? readRect : nullptr);
        else
            draw->beginSection(1, name);
        if (units) units->draw(draw);
        // Stays inside the section and after the units, so that the copy picks up their draws.
        if (target != scene) copyTextureOutput(draw, target);
        draw->endSection();
    }
}

void sCamera::copyTextureOutput(cDraw* draw, nDraw::Scene* scene) {
    // What the units drew into the last set after the scene passes' copies
    // reaches the output too.
    draw->setRenderTargetSet(24, false);
    // Sets every bit above the low five, the highest value that part of the sort word can hold.
    draw->mSortWord |= ~0x1Fu;
    nDraw::Texture* output = scene->getSetResolve(24);
    const nDraw::RenderTargetView* bound = draw->getState().renderState.colour[0];
    const nDraw::Texture* drawn = bound ? bound->getTexture() : nullptr;
    // There is nothing to copy when the bound target already is the output. The handle test below
    // catches two texture objects that stand for the same device texture.
    if (!output || !drawn || drawn == output) return;
    if (drawn->getHandle() && drawn->getHandle() == output->getHandle()) return;
    draw->copyTargetToTexture(output, 0, 0);
}

void sCamera::clearOutsideViewports(cDraw* draw, const s32 rect[4]) {
    // Reset before the early return, so a call without a context or rectangle reports no blank
    // rectangles instead of the last frame's.
    mBlankRectNum = 0;
    if (!draw || !rect) return;
    VxRect list[kBlankRects];
    u32 count = 1;
    list[0] = {rect[0], rect[1], rect[2], rect[3]};
    for (const Viewport& v : mViewport) {
        // A viewport that draws into a texture covers none of the screen.
        if (!v.mVisible || v.mpSceneTexture) continue;
        VxRect next[kBlankRects];
        u32 nextCount = 0;
        for (u32 k = 0; k < count; ++k) {
            VxRect parts[4];
            // Each remaining piece is cut by the viewport into at most four parts, which replace
            // it in the list. From {0,0,1280,720}, a viewport on the left half leaves
            // {640,0,1280,720}, and a second one on the right half leaves nothing.
            const int n = subtractRect(list[k], v.mRegion, parts);
            // A layout that splits the screen into more pieces than the list
            // holds leaves the excess unfilled rather than clearing drawn
            // viewports.
            for (int p = 0; p < n && nextCount < kBlankRects; ++p) next[nextCount++] = parts[p];
        }
        for (u32 k = 0; k < nextCount; ++k) list[k] = next[k];
        count = nextCount;
    }
    // Red is the lowest byte and alpha the highest: 0xFF000000 becomes 0, 0, 0, 1.
    mBlankClearColor = {
        static_cast<f32>(mBlankColor & 0xFFu) / 255.0f, static_cast<f32>((mBlankColor >> 8) & 0xFFu) / 255.0f,
        static_cast<f32>((mBlankColor >> 16) & 0xFFu) / 255.0f, static_cast<f32>((mBlankColor >> 24) & 0xFFu) / 255.0f};
    for (u32 k = 0; k < count; ++k) {
        const VxRect& r = list[k];
        if (r.right <= r.left || r.bottom <= r.top) continue;
        // The recorder's viewport and clear commands take these once it has
        // them; the rectangles are kept for the frame.
        mBlankRect[mBlankRectNum++] = r;
    }
}

// Either output pointer may be null, and a null context gives 0 by 0. The top bit of the word is
// not part of the height and is masked off.
void sCamera::getTargetSize(const cDraw* draw, u32* width, u32* height) {
    const u32 word = draw ? draw->mTargetSize : 0;
    if (width) *width = word & 0xFFFFu;
    if (height) *height = (word >> 16) & 0x7FFFu;
}
