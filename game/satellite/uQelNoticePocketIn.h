#pragma once
// The notice of the pocket the ball went into: it opens, holds 31 frames,
// starts to close and is gone one frame later (without waiting for the
// closing animation). The eight subclasses choose the pocket's look.
//
// Frame thread only.

#include "game/common/uExtGUIInstantDisp.h"

class uQelNoticePocketIn : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelNoticePocketIn)

public:
    uQelNoticePocketIn();
    void startup() override;
    void move() override;
    // True from the frame step in which it starts to close.
    bool isClosing() const { return mClosing; }
    s32 getStep() const { return mStep; }

protected:
    // The pocket's look on the items (none here).
    virtual s32 getLook() const { return 0; }
    virtual const char* getLayout() const { return "st\\cmn\\gui\\ntc_win"; }
    virtual const char* getPartName() const { return "insmlt"; }

private:
    s32 mStep = 0;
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
