#pragma once
// The camera system: binds camera units to twelve viewports (0-11). Once a
// frame it asks every viewport's camera for its matrices, fixes the
// camera's aspect from the viewport's region, keeps the previous frame's
// matrices and computes the six frustum planes culling reads. While the
// renderer records a frame it sets every visible viewport of a display up
// in the draw context and runs the unit draw pass for it; screen areas no
// viewport covers are filled with the blank colour.
//
// Region modes: 0 whole base, 1 set by the owner, 2/3 top/bottom half, 4/5
// left/right half, 6-9 top-left, bottom-left, top-right, bottom-right
// quarter, 10 the viewport's part of the virtual screen mVirtualRect (the
// region is the owner's), 11 and up left as they are. The base is the
// screen, or the scene texture's size when the viewport draws into one.
//
// A viewport with a scene texture draws into a scene of its own, made at
// the texture's size (with the modes of the renderer's scene) the first
// time the viewport is drawn; while the viewport holds it, the texture
// resource shows that scene's output, so that whatever samples the texture
// shows what the viewport's camera sees.

#include <atomic>

#include "engine/core/cSystem.h"
#include "engine/math/VxRect.h"
#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"

class uCamera;
class cDraw;
class rRenderTargetTexture;

namespace nDraw {
class Scene;
class Texture;
}  // namespace nDraw

class sCamera : public cSystem {
    VX_DTI_DECLARE(sCamera)

public:
    static constexpr u32 kViewports = 12;
    static constexpr u32 kBlankRects = 32;

    enum Plane : u32 { PLANE_TOP, PLANE_LEFT, PLANE_BOTTOM, PLANE_RIGHT, PLANE_NEAR, PLANE_FAR, PLANE_NUM };

    class Viewport : public VxObject {
        VX_DTI_DECLARE(Viewport)

    public:
        Viewport();
        ~Viewport() override;
        Viewport(const Viewport&) = delete;
        Viewport& operator=(const Viewport&) = delete;

        void registerProperties(VxPropertyList* list) override;

        // The camera (a weak link: a camera that stops being new or
        // active reads null).
        uCamera* getCamera() const;
        void setCamera(uCamera* camera);
        uCamera* getTestCamera() const;
        void setTestCamera(uCamera* camera);

        // Draws into the texture instead of the screen; width and height
        // are the texture's, the base of the region modes. Holds one
        // reference; null draws to the screen again.
        void setSceneTexture(rRenderTargetTexture* texture, u32 width, u32 height);
        rRenderTargetTexture* getSceneTexture() const { return mpSceneTexture; }
        // The scene the viewport draws its texture with, or null (none made
        // yet, or no scene texture).
        nDraw::Scene* getTextureScene() const { return mpTextureScene; }

        // Recomputes mRegion from the base rectangle by mMode.
        void updateRegion();
        // The frustum planes from the current matrices and the camera's near
        // and far distances; nothing without a camera.
        void updatePlanes();

        // Culling against the planes of the last update or refresh; false
        // without a camera. Any thread, while drawing.
        bool isAabbVisible(const VxVector4& min, const VxVector4& max) const;
        bool isSphereVisible(const VxVector4& centre, f32 radius) const;

        const VxVector4& getPlane(u32 i) const { return mPlane[i < PLANE_NUM ? i : 0]; }
        const VxMatrix& getViewMatrix() const { return mView; }
        const VxMatrix& getProjectionMatrix() const { return mProjection; }
        const VxMatrix& getPrevViewMatrix() const { return mPrevView; }
        const VxMatrix& getPrevProjectionMatrix() const { return mPrevProjection; }
        // What the last draw set up: the matrices after the previous-frame
        // blend and the capture offset, and the focus distance.
        const VxMatrix& getDrawViewMatrix() const { return mDrawView; }
        const VxMatrix& getDrawProjectionMatrix() const { return mDrawProjection; }
        f32 getFocusDistance() const { return mFocusDistance; }

        bool mVisible = false;
        u8 mNo = 0;
        u8 mPriority = 0;
        u8 mMode = 0;
        u8 mDisplay = 0;
        VxRect mRegion = {0, 0, 0, 0};
        // Of a viewport with a scene texture: the texels that whatever
        // samples the texture reads this frame (empty: all of them). The
        // scene is drawn only there where nothing of its draws could tell
        // (the texels outside keep what they held); set by what shows the
        // texture, after the frame's moves.
        VxRect mReadRect = {0, 0, 0, 0};

    private:
        friend class sCamera;

        cUnit* getCameraUnit() const { return mCamera.get(); }
        void setCameraUnit(cUnit* unit);
        cUnit* getTestCameraUnit() const { return mTestCamera.get(); }
        void setTestCameraUnit(cUnit* unit);

        // The scene of the scene texture, made like `like` (or plain without
        // it) at the texture's size when there is none; the texture resource
        // is made to show its output. Null when the texture has no size.
        nDraw::Scene* takeTextureScene(const nDraw::Scene* like, u32 clearColor);
        // Gives the texture resource its own target back and lets the scene go.
        void releaseTextureScene();

        UnitLink mCamera;
        UnitLink mTestCamera;
        rRenderTargetTexture* mpSceneTexture = nullptr;
        u32 mSceneTextureWidth = 0;
        u32 mSceneTextureHeight = 0;
        nDraw::Scene* mpTextureScene = nullptr;
        // The texture resource's own target while it shows the scene.
        nDraw::Texture* mpTextureTarget = nullptr;
        VxVector4 mPlane[PLANE_NUM] = {};
        VxMatrix mView = vxIdentity();
        VxMatrix mProjection = vxIdentity();
        VxMatrix mPrevView = vxIdentity();
        VxMatrix mPrevProjection = vxIdentity();
        VxMatrix mDrawView = vxIdentity();
        VxMatrix mDrawProjection = vxIdentity();
        f32 mFocusDistance = 100.0f;
    };

    sCamera();
    ~sCamera() override;

    // The camera system, or null while none exists.
    static sCamera* getInstance() { return sInstance.load(std::memory_order_acquire); }

    void registerProperties(VxPropertyList* list) override;
    // Every viewport loses its camera and scene texture, becomes invisible
    // with mode 0 and priority 11 - number; then viewport 0 is visible and
    // the colours are the defaults. Regions, displays and test cameras stay.
    void reset() override;
    // The per-frame matrices, aspects and planes of every viewport.
    void update() override;

    Viewport& getViewport(u32 i) { return mViewport[i < kViewports ? i : 0]; }
    const Viewport& getViewport(u32 i) const { return mViewport[i < kViewports ? i : 0]; }

    // The camera a viewport shows, or null (also for a number past 11).
    uCamera* getViewportCamera(u32 viewport) const {
        return viewport < kViewports ? mViewport[viewport].getCamera() : nullptr;
    }
    void setViewportCamera(u32 viewport, uCamera* camera) {
        if (viewport < kViewports) mViewport[viewport].setCamera(camera);
    }

    // Culling against a viewport's planes (false for a number past 11).
    bool isAabbVisible(u32 viewport, const VxVector4& min, const VxVector4& max) const {
        return viewport < kViewports && mViewport[viewport].isAabbVisible(min, max);
    }
    bool isSphereVisible(u32 viewport, const VxVector4& centre, f32 radius) const {
        return viewport < kViewports && mViewport[viewport].isSphereVisible(centre, radius);
    }

    // Under the lock, the planes of every viewport that shows the camera,
    // when the camera is new or active.
    void refreshCameraViewports(uCamera* camera);

    // Records every visible viewport of the display: the scene takes
    // mBGColor as its clear colour and the occluder system forgets the last
    // display's views; then per viewport the view set-up, the scene passes
    // in the view's section (the scene texture's path or "Scene") and the
    // unit draw pass. A viewport with a scene texture records them over its
    // own scene (cleared to mBGColor too), whose output the texture shows;
    // one whose texture has no size is not drawn.
    void drawViewports(cDraw* draw, nDraw::Scene* scene, u32 display);
    // Fills what the visible screen viewports leave of rect {left, top,
    // right, bottom} with mBlankColor.
    void clearOutsideViewports(cDraw* draw, const s32 rect[4]);

    // The rectangles the last blank fill cleared (at most kBlankRects).
    u32 getBlankRectNum() const { return mBlankRectNum; }
    const VxRect& getBlankRect(u32 i) const { return mBlankRect[i < kBlankRects ? i : 0]; }
    // The clear colour of the last blank fill, R G B A in 0..1.
    const VxVector4& getBlankClearColor() const { return mBlankClearColor; }

    // The size of the target the context draws into.
    static void getTargetSize(const cDraw* draw, u32* width, u32* height);

    // Set by the screen capture.
    f32 mCaptureOffsetX = 0.0f;
    f32 mCaptureOffsetY = 0.0f;
    f32 mPrevFrameBlend = 0.0f;
    f32 mCaptureValue = 0.0f;

    VxRect mVirtualRect = {0, 0, 2560, 1440};
    u32 mBlankColor = 0xFF000000u;
    u32 mBGColor = 0xFF404040u;
    bool mPause = false;

    const VxRect& getScreenRect() const { return mScreenRect; }
    // The screen rectangle from the renderer's screen size (when known); the
    // renderer's device reset calls it.
    void refreshScreenRect();

private:
    friend class Viewport;
    static std::atomic<sCamera*> sInstance;

    void computeRegion(Viewport& viewport);
    // At the end of a texture viewport's section: the last set's target
    // copied into the scene's output.
    static void copyTextureOutput(cDraw* draw, nDraw::Scene* scene);
    // The view set-up of one viewport on the context; false when it is not
    // drawn.
    bool setupDraw(Viewport& viewport, cDraw* draw);

    Viewport mViewport[kViewports];
    VxRect mScreenRect = {0, 0, 1280, 720};
    VxRect mBlankRect[kBlankRects] = {};
    u32 mBlankRectNum = 0;
    VxVector4 mBlankClearColor = {0.0f, 0.0f, 0.0f, 1.0f};
};
