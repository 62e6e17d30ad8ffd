#pragma once
// The ball-in notice of the center's roulette: a kind icon that cycles
// through the pocket kinds while the ball runs, and the glowing window that
// shows the kind of the pocket the ball fell in, turned to that pocket's
// place on the wheel. The boss pocket (kind 4) has a window of its own.
//
// The roulette creates it once at its start and drives it: startCycle when
// a ball starts, show when the ball is in, closeWindow when the pocket has
// played its ball-in, reset between balls. Layouts the resource set lacks
// are reported once and leave their part of the notice out until their
// archive has come in.
//
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class rGUI;
class uExtGUIInstantDisp;

class uQelRouletteBallIn : public cUnit {
    VX_DTI_DECLARE(uQelRouletteBallIn)

public:
    static constexpr const char* kIconLayout = "ct\\cmn\\ntc\\gui\\ntc_win";
    static constexpr const char* kGlowLayout = "ct\\cmn\\ntc\\gui\\ntc_win_glow";
    static constexpr const char* kBossGlowLayout = "ct\\cmn\\ntc\\gui\\ntc_win_drask_glow";
    static constexpr u32 kCycleFrames = 20;
    static constexpr u32 kIconPriority = 6000;
    static constexpr u32 kWindowPriority = 5900;
    static constexpr u32 kLine = 13;
    static constexpr u64 kWindowGroup = 0x40000;

    uQelRouletteBallIn() = default;
    ~uQelRouletteBallIn() override;

    // The three layouts, looked up once.
    void loadLayouts();
    void move() override;
    void movePassB() override;
    void kill() override;

    // The icon cycles through the kinds in the mode (1-4; 0 still).
    void startCycle(s32 mode);
    // The window shows the kind for the pocket at that base angle (radians).
    void show(s32 kind, f32 pocketAngle);
    // Closes the window once it is shown (at once when it is).
    void closeWindow();
    bool isWindowGone() const { return mWindow.get() == nullptr; }
    void reset();

    // The picture sequence of a kind on the icon and the window.
    static s32 sequenceOf(s32 kind);
    // The kind the icon shows after this one in the cycle mode; the toggle
    // tells the first pass through kind 2 from the second.
    static s32 nextCycleKind(s32 kind, s32 mode, bool& toggle);

    uExtGUIInstantDisp* getIcon() const;
    uExtGUIInstantDisp* getWindow() const;

    f32 mWheelAngle = 0.0f;
    f32 mNoticeAngle = 0.0f;
    s32 mKind = -1;
    s32 mCycleMode = 0;
    u32 mCycleFrames = 0;
    bool mCycleToggle = false;
    UnitLink mIcon;
    UnitLink mWindow;

private:
    void showOnIcon(s32 kind);
    void setWindowItems(s32 kind);
    void releaseLayouts();
    // Layout i (icon, window, boss window); one missing at the first look
    // is looked up again at each use.
    rGUI* layout(u32 i);

    rGUI* mpLayout[3] = {};
    bool mClosePending = false;
    bool mLoaded = false;
};
