#pragma once
// The viewer areas, for looking at models and screens: each sets up its
// camera on view 0, a viewport, the display mode and the frame rate. Ready
// at once; ending one kills every living unit.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cArea.h"

class cUnit;
class uCamera;
class rRenderTargetTexture;

#define QEL_VIEWER_AREA(Name)                                                                                          \
    class Name : public cArea {                                                                                        \
        VX_DTI_DECLARE(Name)                                                                                           \
                                                                                                                       \
    public:                                                                                                            \
        Name() = default;                                                                                              \
        bool isReady() override { return true; }                                                                       \
        void start() override;                                                                                         \
        void releaseResource() override;                                                                               \
    };

// A free camera, the viewport as it is, "1280x720" at 30 frames.
QEL_VIEWER_AREA(aQelViewer)
// As aQelViewer, the camera at (0, 10, 50) looking at (0, 10, 0), and a
// hemisphere light on move line 2.
QEL_VIEWER_AREA(aQelViewerMotion)
// An orthographic camera over the satellite's whole screen.
QEL_VIEWER_AREA(aQelViewerSatelliteFull)
// A free camera over the dice view (1280 x 552).
QEL_VIEWER_AREA(aQelViewerSatelliteDice)
// A free camera over the minigame view (256, 208, 1024 x 720).
QEL_VIEWER_AREA(aQelViewerSatelliteMini)
// The lucky challenge's motion camera over (0, 208, 1280 x 720).
QEL_VIEWER_AREA(aQelViewerSatelliteLucky)
// An orthographic camera over the center's 1024 x 768 screen at 60 frames.
QEL_VIEWER_AREA(aQelViewerCenterFull)
// As aQelViewerCenterFull, under the center's cockpit cover (an open
// instant display on move line 13 in unit group 16).
QEL_VIEWER_AREA(aQelViewerCenterMask)

// A satellite scene drawn the way a seat shows it: view 0 draws into a
// scene texture, view 1 (an orthographic camera over 1280 x 720) shows it
// through sub-screen view units. Both textures come from the resource
// cache when the area is first asked whether it is ready; a missing one
// ends the program.
class aQelViewerSatelliteScene : public cArea {
public:
    ~aQelViewerSatelliteScene() override;
    aQelViewerSatelliteScene(const aQelViewerSatelliteScene&) = delete;
    aQelViewerSatelliteScene& operator=(const aQelViewerSatelliteScene&) = delete;

    bool isReady() override;
    void releaseResource() override;

    rRenderTargetTexture* getWhiteTexture() const { return mpWhite; }
    rRenderTargetTexture* getSceneTexture() const { return mpScene; }

protected:
    explicit aQelViewerSatelliteScene(const char* scenePath) : mpScenePath(scenePath) {}
    // View 0 into the scene texture (width x height) with the camera, view
    // 1 with its own orthographic camera.
    void setUpScene(uCamera* camera, s32 width, s32 height);
    // A sub-screen view of the scene texture on move line 1; null without a
    // unit system.
    cUnit* addView(s32 x, s32 y, s32 width, s32 height, s32 depth);
    void releaseTextures();

private:
    const char* mpScenePath;
    rRenderTargetTexture* mpWhite = nullptr;
    rRenderTargetTexture* mpScene = nullptr;
};

// The lucky challenge's scene: its motion camera draws 1280 x 512, shown
// at (0, 208).
class aQelViewerSatelliteSceneLucky : public aQelViewerSatelliteScene {
    VX_DTI_DECLARE(aQelViewerSatelliteSceneLucky)

public:
    aQelViewerSatelliteSceneLucky();
    ~aQelViewerSatelliteSceneLucky() override;
    void start() override;

private:
    UnitLink mView;
};

// The minigame's scene: a free camera draws 768 x 512, shown large at
// (256, 208) and small at (1032, 384) and (1032, 552).
class aQelViewerSatelliteSceneMini : public aQelViewerSatelliteScene {
    VX_DTI_DECLARE(aQelViewerSatelliteSceneMini)

public:
    static constexpr u32 kViews = 3;

    aQelViewerSatelliteSceneMini();
    ~aQelViewerSatelliteSceneMini() override;
    void start() override;

private:
    UnitLink mView[kViews];
};

// The plain game area: the base area's behaviour only.
class aQelGame : public cArea {
    VX_DTI_DECLARE(aQelGame)

public:
    aQelGame() = default;
};

#undef QEL_VIEWER_AREA

// A new unit of the class on the move line, without unit groups; null when
// it cannot be made or placed (it is then deleted again).
cUnit* addViewerUnit(const VxDTI* unitClass, u32 line);
