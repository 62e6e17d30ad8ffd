#pragma once
// Two cockpit parts. The dice stock shows the seat's dice, animates dice
// added (once their flying icons have landed) and used, and the die face
// while the board game shows a roll. The ball counter shows the balls of
// the current playfield game and a strip of the latest ten balls' kinds,
// from the common block; a jump of several balls is worked off one ball
// per cycle.
//
// Dice stock phases: 0 none, 1-2 and 5 build, 10 shown, 11 adding, 20-21
// roll shown, 30 using, 60-62 removing. Ball counter phases: 0 none, 1-2
// build, 10 shown, 11-40 taking one ball, 60 removing.
//
// Frame thread only.

#include "game/satellite/seat/cQelCockpitSatellite.h"
#include "game/satellite/seat/cQelCockpitSatellitePart.h"

class uQelGUIMultiDisp;
class uExtGUICounter;
class cGUIInstAnimation;
class cGUIObjChildAnimationRoot;
class cGUIVariable;

class cQelCockpitSatellite::cQelCockpitSatelliteDiceStock : public cQelCockpitSatellitePart {
    VX_DTI_DECLARE(cQelCockpitSatelliteDiceStock)

public:
    cQelCockpitSatelliteDiceStock() = default;
    ~cQelCockpitSatelliteDiceStock() override;

    void update() override;
    void reset() override;
    void registerProperties(VxPropertyList* list) override;

    u32 getDiceCount() const { return m_uiDiceCount; }
    u32 getFace() const { return m_uiFace; }
    u32 getAddCount() const { return m_uiAddCount; }
    uQelGUIMultiDisp* getDiceUnit() const;
    uQelGUIMultiDisp* getCountUnit() const;
    uQelGUIMultiDisp* getFaceUnit() const;

private:
    // Hidden, Open, Shown and the closes are the cockpit's requests.
    enum class ePhase : u32 {
        Hidden = 0,
        Open = 1,
        Opening = 2,
        OpenAtOnce = 5,
        Shown = 10,
        AddDice = 11,
        MoveFace = 20,
        FaceRolling = 21,
        UseDie = 30,
        Close = 60,
        Closing = 61,
        CloseAtOnce = 62,
    };
    void build();
    void showDigits(s32 sequence);
    void playRest();
    bool unitsEnded() const;

    UnitLink mDice;
    UnitLink mCount;
    UnitLink mFaceUnit;
    cGUIVariable* mpDigitCount = nullptr;
    cGUIInstAnimation* mpDigitParts[2] = {};
    cGUIObjChildAnimationRoot* mpDigitItems[2] = {};
    u32 mDigits[2] = {};
    u32 m_uiDiceCount = 0;
    u32 m_uiFace = 0;
    u32 m_uiAddCount = 0;
};

class cQelCockpitSatellite::cQelCockpitSatelliteGameBalls : public cQelCockpitSatellitePart {
    VX_DTI_DECLARE(cQelCockpitSatelliteGameBalls)

public:
    static constexpr u32 kStrip = 10;

    cQelCockpitSatelliteGameBalls() = default;
    ~cQelCockpitSatelliteGameBalls() override;

    void update() override;
    void reset() override;
    void registerProperties(VxPropertyList* list) override;

    u32 getBallCount() const { return m_uiBallCount; }
    uExtGUICounter* getCounter() const;
    u32 getIconCount() const { return mIconCount; }
    uQelGUIMultiDisp* getIcon(u32 i) const;
    // The icon's shift from its layout position (negative: to the left).
    f32 getIconOffset(u32 i) const { return i < mIconCount ? mOffset[i] : 0.0f; }

    static s32 kindPicture(s32 kind);

private:
    // Hidden, Open, Shown and Close are the cockpit's requests; a new icon
    // slides in from SlideFirst to SlideLast.
    enum class ePhase : u32 {
        Hidden = 0,
        Open = 1,
        Opening = 2,
        Shown = 10,
        NewBall = 11,
        ShiftStrip = 20,
        AddIcon = 30,
        SlideWait1 = 31,
        SlideWait2 = 32,
        SlideFirst = 33,
        Slide2 = 34,
        Slide3 = 35,
        Slide4 = 36,
        SlideLast = 37,
        SlideEnd = 38,
        StripFull = 40,
        Close = 60,
    };
    void createIcon(u32 ball, u32 priority, s32 sequence, f32 offset);
    void placeIcon(u32 i, f32 offset);
    void removeOldest();
    void clearIcons();
    bool iconsEnded() const;

    // The strip, oldest first, and each icon's shift from its layout place.
    UnitLink mIcons[kStrip + 1];
    f32 mOffset[kStrip + 1] = {};
    u32 mIconCount = 0;
    UnitLink mCounter;
    u32 m_uiBallCount = 0;
};
