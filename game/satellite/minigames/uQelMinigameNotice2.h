#pragma once
// The base of a minigame's notice unit: the main display of a message by
// kind, a number display, the game-end notice, and a second display that
// subclasses use. Its four layouts come from a path table shared by all
// notices, set before a notice starts and emptied by its start. Frame
// thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class cQelMiniGameSound;
class rGUI;
class uExtGUIInstantDisp;
class uExtGUICounterPlus;

class uQelMinigameNotice2 : public cUnit {
    VX_DTI_DECLARE(uQelMinigameNotice2)

public:
    static constexpr u32 kLayouts = 4;
    static constexpr u32 kMoveLine = 13;

    uQelMinigameNotice2() = default;
    ~uQelMinigameNotice2() override;

    static void setLayoutPath(u32 index, const char* path);
    void startup() override;
    void move() override {}

    void setSound(cQelMiniGameSound* sound) { mpSound = sound; }
    void setStation(s32 station) { mStation = station; }
    void setUnitIndex(s32 index) { mUnitIndex = index; }
    void setOwner(void* owner) { mpOwner = owner; }

    // The message of a kind (1-8; others the first look) on layout 0.
    void openMain(s32 kind);
    void closeMain();
    void closeNumber();
    void killMain();
    void killNumber();
    bool isMainClosed() const;
    bool isNumberOpen() const;
    bool isNumberClosed() const;
    bool isGameEndClosed() const;
    bool isSecondClosed() const;
    // The number on layout 1 with its two parts; with hideForOne a value of
    // 1 hides it.
    void showNumber(u32 value, const char* partA, const char* partB, bool hideForOne);
    void showGameEnd();

    uExtGUIInstantDisp* getMain() const;
    uExtGUICounterPlus* getNumber() const;
    cUnit* getGameEnd() const { return mGameEnd.get(); }
    rGUI* getLayout(u32 i) const { return i < kLayouts ? mpLayout[i] : nullptr; }

protected:
    cQelMiniGameSound* mpSound = nullptr;
    rGUI* mpLayout[kLayouts] = {};
    s32 mValue = 21;
    s32 mValue2 = 0;
    UnitLink mMain;
    UnitLink mSecond;
    UnitLink mGameEnd;
    UnitLink mNumber;
    s32 mStation = 0;
    s32 mUnitIndex = 0;
    void* mpOwner = nullptr;
};
