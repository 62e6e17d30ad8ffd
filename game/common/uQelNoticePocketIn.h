#pragma once
// The notice of the pocket the ball went into: it opens, holds 31 frames,
// starts to close and is gone one frame later (without waiting for the
// closing animation). The eight subclasses choose the pocket's look; the
// base is never made by name.
//
// Frame thread only.

#include "game/common/uExtGUIInstantDisp.h"

class uQelNoticePocketIn : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelNoticePocketIn)

public:
    // The pockets as the center reports them.
    enum class ePocket : s32 {
        Tobin = 0,
        Garvo = 1,
        Selka = 2,
        Rumbo = 3,
        Drask = 4,
        Chance = 5,
        All = 6,
        Lucky = 7,
    };
    uQelNoticePocketIn();
    void startup() override;
    void move() override;
    // True from the frame step in which it starts to close.
    bool isClosing() const { return mClosing; }
    s32 getStep() const { return static_cast<s32>(mStep); }

    // The notice of a pocket of the main game (0-5), or of the lucky
    // challenge (0-4; 6 and 7 only in its first version); null for a pocket
    // that has no notice there, which the caller reports.
    static uQelNoticePocketIn* createForMainGame(s32 pocket);
    static uQelNoticePocketIn* createForLucky(s32 pocket, bool firstVersion);
    // The station's lamp pattern for a pocket of the main game (-1: none).
    static s32 getMainGameLamp(s32 pocket, bool waitingForPlayer, bool bossHere);
    // The same for the lucky challenge.
    static s32 getLuckyLamp(s32 pocket) { return pocket == 4 ? 6 : -1; }

protected:
    // The pocket's look on the items (none here).
    virtual s32 getLook() const { return 0; }
    virtual const char* getLayout() const { return "st\\cmn\\gui\\ntc_win"; }
    virtual const char* getPartName() const { return "insmlt"; }

private:
    // The notice opens, holds and closes.
    enum class eStep : s32 {
        Open = 0,
        WaitOpen = 1,
        Hold = 2,
        Done = 3,
    };
    eStep mStep = eStep::Open;
    u32 mFrames = 0;
    bool mClosing = false;
};

#define QEL_POCKET_NOTICE(Class)                                                                                       \
    class Class : public uQelNoticePocketIn {                                                                          \
        VX_DTI_DECLARE(Class)                                                                                          \
                                                                                                                       \
    public:                                                                                                            \
        Class() = default;                                                                                             \
                                                                                                                       \
    protected:                                                                                                         \
        s32 getLook() const override;                                                                                  \
    };
QEL_POCKET_NOTICE(uQelNoticePocketInAll)
QEL_POCKET_NOTICE(uQelNoticePocketInChance)
QEL_POCKET_NOTICE(uQelNoticePocketInLucky)
QEL_POCKET_NOTICE(uQelNoticePocketInTobin)
QEL_POCKET_NOTICE(uQelNoticePocketInGarvo)
QEL_POCKET_NOTICE(uQelNoticePocketInSelka)
QEL_POCKET_NOTICE(uQelNoticePocketInRumbo)
#undef QEL_POCKET_NOTICE

class uQelNoticePocketInDrask : public uQelNoticePocketIn {
    VX_DTI_DECLARE(uQelNoticePocketInDrask)

public:
    uQelNoticePocketInDrask() = default;

protected:
    const char* getLayout() const override { return "st\\cmn\\gui\\ntc_win_drask"; }
    const char* getPartName() const override { return "insanm"; }
};
