#include "game/common/aQelViewer.h"

#include "engine/app/sMain.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/sResource.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/rCameraList.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uFreeCamera.h"
#include "engine/scene/uLight.h"
#include "engine/scene/uMotionCamera.h"
#include "engine/scene/uOrthoCamera.h"
#include "game/common/sQelRender.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/common/uQelViewSubScene.h"

VX_DTI_DEFINE(aQelGame, cArea, 0);
VX_DTI_DEFINE(aQelViewer, cArea, 0);
VX_DTI_DEFINE(aQelViewerMotion, cArea, 0);
VX_DTI_DEFINE(aQelViewerSatelliteFull, cArea, 0);
VX_DTI_DEFINE(aQelViewerSatelliteDice, cArea, 0);
VX_DTI_DEFINE(aQelViewerSatelliteMini, cArea, 0);
VX_DTI_DEFINE(aQelViewerSatelliteLucky, cArea, 0);
VX_DTI_DEFINE(aQelViewerCenterFull, cArea, 0);
VX_DTI_DEFINE(aQelViewerCenterMask, cArea, 0);
VX_DTI_DEFINE(aQelViewerSatelliteSceneLucky, cArea, 0);
VX_DTI_DEFINE(aQelViewerSatelliteSceneMini, cArea, 0);

namespace {

constexpr const char* kLuckyCameraList = "st\\rlt\\lucky\\bg\\cam\\Lucky";
constexpr const char* kCenterCover = "ct\\cmn\\cpt\\gui\\cover";
// The scene viewers' textures, render targets of the resource cache.
struct ViewTexture {
    const VxDTI* mClass;
    const char* mPath;
};
constexpr ViewTexture kWhiteTexture{&rRenderTargetTexture::DTI, "view\\white_AM"};
constexpr ViewTexture kLuckySceneTexture{&rRenderTargetTexture::DTI, "view\\lucky_st0_BM"};
constexpr ViewTexture kMiniSceneTexture{&rRenderTargetTexture::DTI, "view\\miniA_st0_BM"};
// The scene views: what a seat's display draws them with.
constexpr u32 kSceneDrawView = 32;
constexpr s32 kLuckySceneDepth = 32765;
constexpr s32 kMiniSceneDepth = 32762;

template <class T>
T* addNew(u32 line) {
    return static_cast<T*>(addViewerUnit(&T::DTI, line));
}

// Makes the camera the camera of view 0, with the viewer's grey, the
// viewport (when given), the display mode and the frame rate.
void setUpView(uCamera* camera, const VxRect* region, const char* mode, f32 fps) {
    if (sCamera* cameras = sCamera::getInstance()) {
        cameras->reset();
        VxSystemLock::Guard guard(cameras->getLock());
        cameras->setViewportCamera(0, camera);
        if (region) cameras->getViewport(0).mRegion = *region;
        cameras->mBGColor = 0xFF404040u;
    }
    if (auto* render = dynamic_cast<sQelRender*>(sRender::getInstance())) render->selectDisplayMode(mode);
    if (sMain* main = sMain::getInstance()) main->mFps = fps;
}

// (x, y, width, height) as the viewport's rectangle.
constexpr VxRect region(s32 x, s32 y, s32 width, s32 height) { return {x, y, x + width, y + height}; }

void endViewer(cArea& area) {
    area.cArea::releaseResource();
    if (sUnit* units = sUnit::getInstance()) units->killAll();
}

void startFree(const VxRect* viewport) { setUpView(addNew<uFreeCamera>(1), viewport, "1280x720", 30.0f); }

// The lucky challenge's motion camera on move line 1, with its camera
// list (a missing list ends the program).
uMotionCamera* addLuckyCamera() {
    uMotionCamera* camera = addNew<uMotionCamera>(1);
    sResource* resources = sResource::getInstance();
    cResource* list =
        resources ? resources->getResource(&rCameraList::DTI, kLuckyCameraList, sResource::REQ_LOAD_NOW) : nullptr;
    if (!list) VxErrorHandler::fatal("リソースが読み込めませんでした [%s]\n", kLuckyCameraList);
    if (camera) {
        camera->setCameraList(static_cast<rCameraList*>(list));
        camera->mCut = 0;
        camera->mCutRepeat = true;
    }
    list->release();  // the camera holds its own reference
    return camera;
}

// A viewer texture from the resource cache; a missing one ends the program.
rRenderTargetTexture* takeViewTexture(const char* path) {
    sResource* resources = sResource::getInstance();
    cResource* r =
        resources ? resources->getResource(&rRenderTargetTexture::DTI, path, sResource::REQ_LOOKUP) : nullptr;
    if (r && (!r->isLoaded() || !r->isKindOf(&rRenderTargetTexture::DTI))) {
        r->release();
        r = nullptr;
    }
    if (!r) VxErrorHandler::fatal("リソースが読み込めませんでした [%s]\n", path);
    return static_cast<rRenderTargetTexture*>(r);
}

void startCenterOrtho() {
    uOrthoCamera* camera = addNew<uOrthoCamera>(1);
    if (camera) {
        camera->mCameraPos = {0.0f, 0.0f, 100.0f, 0.0f};
        camera->mTargetPos = {0.0f, 0.0f, 0.0f, 0.0f};
        camera->mNearPlane = 10.0f;
        camera->mFarPlane = 100000.0f;
        camera->mViewHeight = 165.0f;
    }
    const VxRect viewport = region(0, 0, 1024, 768);
    setUpView(camera, &viewport, "1024x768", 60.0f);
}

}  // namespace

cUnit* addViewerUnit(const VxDTI* unitClass, u32 line) {
    sUnit* units = sUnit::getInstance();
    VxObject* object = unitClass ? unitClass->newInstance() : nullptr;
    cUnit* unit = object ? object->as<cUnit>() : nullptr;
    if (!unit) {
        delete object;
        return nullptr;
    }
    if (!units || !units->addUnit(line, unit, 0)) {
        delete unit;
        return nullptr;
    }
    return unit;
}

void aQelViewer::start() { startFree(nullptr); }

void aQelViewerMotion::start() {
    uFreeCamera* camera = addNew<uFreeCamera>(1);
    if (camera) {
        camera->mCameraPos = {0.0f, 10.0f, 50.0f, 0.0f};
        camera->mTargetPos = {0.0f, 10.0f, 0.0f, 0.0f};
    }
    addNew<uHemiSphereLight>(2);
    setUpView(camera, nullptr, "1280x720", 30.0f);
}

void aQelViewerSatelliteFull::start() {
    const VxRect viewport = region(0, 0, 1280, 720);
    setUpView(addNew<uOrthoCamera>(1), &viewport, "1280x720", 30.0f);
}

void aQelViewerSatelliteDice::start() {
    const VxRect viewport = region(0, 0, 1280, 552);
    startFree(&viewport);
}

void aQelViewerSatelliteMini::start() {
    const VxRect viewport = region(256, 208, 1024, 720);
    startFree(&viewport);
}

void aQelViewerSatelliteLucky::start() {
    uMotionCamera* camera = addLuckyCamera();
    const VxRect viewport = region(0, 208, 1280, 720);
    setUpView(camera, &viewport, "1280x720", 30.0f);
}

void aQelViewerCenterFull::start() { startCenterOrtho(); }

void aQelViewerCenterMask::start() {
    startCenterOrtho();
    rGUI* layout = uExtGUI::loadGuiResource(kCenterCover);
    auto* cover = new uExtGUIInstantDisp();
    cover->setResource(layout);
    layout->release();  // the cover holds its own reference
    cover->setPriority(1000);
    cover->setScreenLayer(50);
    cover->setParts("insanm");
    cover->setPosition(512.0f, 384.0f);
    cover->open();
    sUnit* units = sUnit::getInstance();
    if (!units || !units->addUnit(13, cover, u64{1} << 16)) delete cover;
}

// ---- The scene viewers ----

aQelViewerSatelliteScene::~aQelViewerSatelliteScene() { releaseTextures(); }

bool aQelViewerSatelliteScene::isReady() {
    if (!mpWhite) mpWhite = takeViewTexture(kWhiteTexture.mPath);
    if (!mpScene) mpScene = takeViewTexture(mpScenePath);
    return true;
}

void aQelViewerSatelliteScene::releaseResource() { endViewer(*this); }

void aQelViewerSatelliteScene::releaseTextures() {
    for (rRenderTargetTexture** t : {&mpWhite, &mpScene}) {
        if (*t) (*t)->release();
        *t = nullptr;
    }
}

void aQelViewerSatelliteScene::setUpScene(uCamera* camera, s32 width, s32 height) {
    const VxRect scene = region(0, 0, width, height);
    setUpView(camera, &scene, "1280x720", 30.0f);
    uOrthoCamera* display = addNew<uOrthoCamera>(1);
    sCamera* cameras = sCamera::getInstance();
    if (!cameras) return;
    VxSystemLock::Guard guard(cameras->getLock());
    cameras->getViewport(0).setSceneTexture(mpScene, static_cast<u32>(width), static_cast<u32>(height));
    cameras->setViewportCamera(1, display);
    cameras->getViewport(1).mRegion = region(0, 0, 1280, 720);
}

cUnit* aQelViewerSatelliteScene::addView(s32 x, s32 y, s32 width, s32 height, s32 depth) {
    auto* view = static_cast<uQelViewSubScene*>(addViewerUnit(&uQelViewSubScene::DTI, 1));
    if (!view) return nullptr;
    view->setTextures(mpWhite, mpScene);
    view->setPosition(x, y);
    view->setSize(width, height);
    view->setDrawView(kSceneDrawView);
    view->setDepth(depth);
    view->setDisplaySwitch(true);
    return view;
}

aQelViewerSatelliteSceneLucky::aQelViewerSatelliteSceneLucky() : aQelViewerSatelliteScene(kLuckySceneTexture.mPath) {}

aQelViewerSatelliteSceneLucky::~aQelViewerSatelliteSceneLucky() { mView = nullptr; }

void aQelViewerSatelliteSceneLucky::start() {
    setUpScene(addLuckyCamera(), 1280, 512);
    mView = addView(0, 208, 1280, 512, kLuckySceneDepth);
}

aQelViewerSatelliteSceneMini::aQelViewerSatelliteSceneMini() : aQelViewerSatelliteScene(kMiniSceneTexture.mPath) {}

aQelViewerSatelliteSceneMini::~aQelViewerSatelliteSceneMini() {
    for (UnitLink& view : mView) view = nullptr;
}

void aQelViewerSatelliteSceneMini::start() {
    setUpScene(addNew<uFreeCamera>(1), 768, 512);
    constexpr s32 kPlace[kViews][4] = {{256, 208, 768, 512}, {1032, 384, 240, 160}, {1032, 552, 240, 160}};
    for (u32 i = 0; i < kViews; ++i)
        mView[i] = addView(kPlace[i][0], kPlace[i][1], kPlace[i][2], kPlace[i][3], kMiniSceneDepth);
}

void aQelViewer::releaseResource() { endViewer(*this); }
void aQelViewerMotion::releaseResource() { endViewer(*this); }
void aQelViewerSatelliteFull::releaseResource() { endViewer(*this); }
void aQelViewerSatelliteDice::releaseResource() { endViewer(*this); }
void aQelViewerSatelliteMini::releaseResource() { endViewer(*this); }
void aQelViewerSatelliteLucky::releaseResource() { endViewer(*this); }
void aQelViewerCenterFull::releaseResource() { endViewer(*this); }
void aQelViewerCenterMask::releaseResource() { endViewer(*this); }
