#pragma once
// The sub-screen views of both seats of a satellite PC: the dice strip, the
// lucky-challenge view and three minigame views per seat, each a view unit
// showing the render-target texture a camera viewport renders into. It
// switches each seat between its view modes (sliding the dice view larger
// and smaller), animates the exchange of a small minigame view with the
// large one, and keeps the touch areas told. Frame thread only.
//
// The seat's bar display (a GUI layout above the views) is made through
// createBar; the view control only shows, hides and moves it.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"
#include "game/satellite/state/QelSatelliteNames.h"

class rRenderTargetTexture;
class uQelViewSubScene;
class uQelViewDiceScene;

namespace nQelSatellite {

class cQelViewControl : public VxObject {
    VX_DTI_DECLARE(cQelViewControl)

public:
    static constexpr u32 kSeats = 2;
    static constexpr u32 kTextures = 11;
    static constexpr u32 kMiniViews = 3;
    static constexpr u32 kSlideFrames = 16;

    enum eMode : s32 {
        MODE_NONE = 0,  // nothing of the seat's scenes; bar hidden
        MODE_MINIGAME = 1,  // dice strip and the three minigame views
        MODE_LUCKY = 2,  // dice strip and the lucky view
        MODE_DICE = 3,  // dice view enlarged
        MODE_DICE_ONLY = 4,
        MODE_ENLARGE = 5,  // 5, 6: enlarging
        MODE_ENLARGING = 6,
        MODE_SHRINK = 7,  // 7, 8: shrinking
        MODE_SHRINKING = 8,
    };

    // The textures, in the order they are loaded.
    static const char* const kTexturePaths[kTextures];

    cQelViewControl();
    ~cQelViewControl() override;

    // Textures, views, bars, viewports and cameras. A texture or bar layout
    // that is not resident ends the program (without a resource manager
    // there is nothing to look up and the views stay without textures).
    void prepare();
    // The per-frame step (nothing while the main system is paused).
    void update();
    // Kills every view and bar and gives the textures back.
    void reset();

    void requestMode0(u32 seat) { request(seat, MODE_NONE); }
    void requestMode1(u32 seat) { request(seat, MODE_MINIGAME); }
    void requestMode2(u32 seat) { request(seat, MODE_LUCKY); }
    void requestMode3(u32 seat) { request(seat, MODE_DICE); }
    bool isMode0(u32 seat) const { return getMode(seat) == MODE_NONE; }
    bool isMode1(u32 seat) const { return getMode(seat) == MODE_MINIGAME; }
    bool isMode2(u32 seat) const { return getMode(seat) == MODE_LUCKY; }
    bool isMode3(u32 seat) const { return getMode(seat) == MODE_DICE; }
    s32 getMode(u32 seat) const { return mMode[seat & 1]; }

    // Exchange the large minigame view with the small upper (lower) one;
    // ignored while a swap of the seat runs.
    void startSwapUpper(u32 seat) { startSwap(seat, 1); }
    void startSwapLower(u32 seat) { startSwap(seat, 2); }
    bool isSwapping(u32 seat) const { return mSwapRunning[seat & 1] != 0; }
    // Role of minigame view 0-2 (A, B, C): 0 large, 1 upper, 2 lower.
    s32 getMiniViewRole(u32 seat, u32 view) const { return view < kMiniViews ? mRole[seat & 1][view] : 0; }
    // The first view with the role (0 when none).
    u32 findMiniViewOfRole(u32 seat, s32 role) const;
    void setDiceDark(u32 seat, bool on);

    // The views (null before prepare and after reset).
    uQelViewDiceScene* getDiceView(u32 seat) const;
    uQelViewSubScene* getLuckyView(u32 seat) const;
    uQelViewSubScene* getMiniView(u32 seat, u32 view) const;
    cUnit* getBar(u32 seat) const { return mBar[seat & 1].get(); }
    rRenderTargetTexture* getTexture(u32 i) const { return i < kTextures ? mpTexture[i] : nullptr; }

    // The game flow's view lookup: no view of that kind is shown yet.
    void* getView(s32 seat, s32 kind) const {
        (void)seat, (void)kind;
        return nullptr;
    }

protected:
    // The seat's bar display (layout "st\cmn\gui\bar"), made hidden; null
    // while there is no GUI widget to make it with.
    virtual cUnit* createBar(u32 seat);

private:
    void request(u32 seat, s32 mode) { mRequested[seat & 1] = mode; }
    void applyMode(u32 seat);
    void showView(cUnit* view, u32 viewport, bool on);
    // The seat's scene viewports follow their views, and a view the dice
    // strip hides whole leaves its scene undrawn until it shows again.
    void showScenes(u32 seat);
    void showBar(u32 seat, bool on);
    void placeBar(u32 seat, f32 y);
    void layoutMini(u32 seat, u32 view);
    void darkenMini(u32 seat, bool on);
    void startSwap(u32 seat, s32 role);
    void stepSwap(u32 seat);
    void releaseTextures();
    // The white mask's texels: opaque white, so that every view shows its
    // whole picture (the target as loaded holds no picture of its own).
    void fillWhiteMask();
    void setupViewports();

    s32 mMode[kSeats] = {};
    s32 mRequested[kSeats] = {};
    u32 mSlide[kSeats] = {};
    rRenderTargetTexture* mpTexture[kTextures] = {};
    UnitLink mDice[kSeats];
    UnitLink mMini[kSeats][kMiniViews];
    UnitLink mLucky[kSeats];
    s32 mRole[kSeats][kMiniViews] = {{0, 1, 2}, {0, 1, 2}};
    u8 mSwapRequest[kSeats][2] = {};
    u8 mSwapRunning[kSeats] = {};
    u32 mSwapStep[kSeats] = {};
    s32 mSwapRole[kSeats] = {};
    UnitLink mCamera[kSeats];
    UnitLink mBar[kSeats];
};

}  // namespace nQelSatellite
