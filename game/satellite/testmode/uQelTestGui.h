#pragma once
// The layout units around the test pages: the background of a station in
// test mode (seven patterns), the four on-screen buttons (TEST/ENTER,
// CANCEL, DOWN, UP), which play a pressed animation when tapped, and the
// station number of the touch-setting page. Frame thread only.

#include "game/common/uExtGUI.h"

class cGUIInstAnimation;
class cGUIObjChildAnimationRoot;

class uQelTestGuiBase : public uExtGUI {
    VX_DTI_DECLARE(uQelTestGuiBase)

public:
    static constexpr const char* kLayout = "st\\sys\\test\\gui\\testmode";
    static constexpr u32 kPriority = 8500;

    uQelTestGuiBase() = default;
    ~uQelTestGuiBase() override = default;

    void setup(u32 layer, s32 station, s32 pattern);
    void startup() override;
    // Shows sequence 10020 + pattern on "insanm" (nothing without the part).
    void setPattern(s32 pattern);
    s32 getPattern() const { return mPattern; }
    s32 getStation() const { return mStation; }

protected:
    // Loads and binds the layout, writes layer, screen layer and priority.
    void startLayout(const char* path, u32 priority);

    u32 mLayer = 0;
    s32 mStation = -1;
    s32 mPattern = 0;
    cGUIInstAnimation* mpAnimPart = nullptr;
};

class uQelTestGuiToutch : public uQelTestGuiBase {
    VX_DTI_DECLARE(uQelTestGuiToutch)

public:
    static constexpr const char* kLayout = "st\\sys\\test\\gui\\testmode_satenumber";

    void setup(u32 layer, s32 station, s32 number) { uQelTestGuiBase::setup(layer, station, number); }
    void startup() override;
};

class uQelTestGuiButton : public uQelTestGuiBase {
    VX_DTI_DECLARE(uQelTestGuiButton)

public:
    static constexpr const char* kLayout = "st\\sys\\test\\gui\\testmode_btn";
    static constexpr u32 kPriority = 8520;

    uQelTestGuiButton() = default;
    ~uQelTestGuiButton() override = default;

    void setup(u32 layer, s32 station, s32 type, s32 sw, s32 x, s32 y);
    void setType(s32 type) { eType = type; }
    s32 getType() const { return eType; }
    s32 getShownType() const { return mShownType; }
    s32 getSw() const { return eSw; }
    // The look's playback; getAnimState reports the number.
    enum class eAnim : s32 { Steady = 0, Playing = 1 };
    s32 getAnimState() const { return static_cast<s32>(mAnimState); }
    s32 getPosX() const { return mPosX; }
    s32 getPosY() const { return mPosY; }
    // The sequence of an animation kind.
    enum Look : s32 { LOOK_NORMAL = 0, LOOK_DISABLED = 1, LOOK_PRESSED = 2 };
    static s32 sequenceOf(s32 type);

    void registerProperties(VxPropertyList* list) override;
    void startup() override;
    void move() override;

private:
    void show(bool restart);

    s32 eType = 0;
    s32 mShownType = 0;
    s32 eSw = 0;
    s32 mPosX = 0;
    s32 mPosY = 0;
    cGUIInstAnimation* mpInsmlt = nullptr;
    cGUIObjChildAnimationRoot* mpSetmlt = nullptr;
    eAnim mAnimState = eAnim::Steady;
};
