#pragma once
// The 2D layer of the boss battle on the center display: two boss-life
// gauges, the hit numbers of the attacks, the start, jackpot-chance and
// perfect notices and a dimming layer. Every display stands in the middle
// of the 1024x768 screen on move line 13; texts are turned towards the
// players through each layout's "Null_rot" part.
//
// A layout the resource set does not hold is left out: its display is not
// created and counts as gone, while the gauges' state (the life shown, the
// low and critical marks) still follows the boss life. Frame thread only.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"

class cGUIInstance;
class cGUIInstNull;
class cQelDataCenter;
class rGUI;
class uGUI;
class uExtGUIInstantDisp;
class uQelBossBattleUnitSorri;

class cQelBossBattleCenterUI : public VxObject {
    VX_DTI_DECLARE(cQelBossBattleCenterUI)

public:
    static constexpr u32 kLayouts = 11;
    static constexpr u32 kLine = 13;
    static constexpr u64 kGroups = 0x200000;
    // Gauge status word bits (bits 0-7: the life last shown).
    static constexpr u32 G_TOGGLE = 1u << 8;
    static constexpr u32 G_LOW = 1u << 9;
    static constexpr u32 G_WAS_LOW = 1u << 10;
    static constexpr u32 G_ANIMATING = 1u << 11;
    static constexpr u32 G_CRITICAL = 1u << 12;

    struct Gauge {
        UnitLink mFrame;
        UnitLink mSub;
        UnitLink mLife;
        UnitLink mFull;
        u32 mStatus = 0;
        bool mBuilt = false;
        s32 mLifeStyle = 2;
        s32 mFullStyle = 2;
        u32 mFullValue = 24;
    };

    explicit cQelBossBattleCenterUI(cQelDataCenter* data = nullptr);
    ~cQelBossBattleCenterUI() override;

    virtual void init();
    virtual void update();
    rGUI* getLayout(u32 i) const { return i < kLayouts ? mLayout[i] : nullptr; }

    void setBoss(uQelBossBattleUnitSorri* boss);
    bool isGaugeReady() const;
    void setGaugeVisible(bool on);
    void showStartNotice();
    bool isStartNoticeGone() const { return mStartNotice.get() == nullptr; }
    void showDim();
    void hideDim();
    void showJpChance();
    void showPerfectNotice();
    bool isPerfectNoticeDone() const { return mPerfectNotice.get() == nullptr; }
    void showHit(s32 number, f32 angle);
    bool isHitDone() const;
    void clear();

    // Gives a new display its layout, part (opened when given) and order,
    // and puts it on line 13; false (and the display deleted) without the
    // layout.
    bool attachDisplay(uExtGUIInstantDisp* display, u32 layoutIndex, const char* partName, s32 order);
    // Absent or closed; a display whose shown animation has ended is closed.
    static bool isDisplayGone(cUnit* display);
    static cGUIInstNull* asGuiNull(cGUIInstance* instance);
    // Turns the layout's "Null_rot" part, when it has one of the null class.
    static void turnNullRot(uGUI* display, f32 degrees);
    // The hit layout (3-8) of a shown number 1-16, -1 otherwise.
    static s32 hitLayoutOf(s32 number);

    uQelBossBattleUnitSorri* mpBoss = nullptr;
    u32 mFlags = 0;
    rGUI* mLayout[kLayouts] = {};
    Gauge mGauge[2];
    UnitLink mHit;
    s32 mHitNumber = 0;
    f32 mHitAngle = 0.0f;
    UnitLink mStartNotice;
    UnitLink mJpChance;
    cGUIInstNull* mpJpChanceRot = nullptr;
    f32 mJpChanceAngle = 0.0f;
    UnitLink mPerfectNotice;
    UnitLink mDim;
    bool mJpChanceShown = false;

protected:
    // The center notices that this layer shows; none by default (the
    // notice then counts as gone at once).
    virtual cUnit* createStartNotice() { return nullptr; }
    virtual cUnit* createPerfectNotice() { return nullptr; }

private:
    u32 life() const;
    void buildGauge(u32 h);
    void updateGauge(u32 h);
    void killGauge(u32 h);

    cQelDataCenter* mpData;
};
