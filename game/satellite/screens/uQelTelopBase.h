#pragma once
// The satellite's own notices on the plain display: the lucky challenge's
// get notice and the telops, on the shared notice steps (see uQelNotice.h).
//
// Frame thread only.

#include "game/common/uQelNotice.h"

class uQelNoticeLuckyChallengeGet : public tQelNotice<uExtGUIInstantDisp> {
    VX_DTI_DECLARE(uQelNoticeLuckyChallengeGet)

public:
    explicit uQelNoticeLuckyChallengeGet(s32 seat = 0);
    void startup() override;
    // Looks 0 to 3; others are refused.
    void setVariant(s32 variant);

protected:
    bool waitsForLook() const override { return true; }
    bool applyLook() override;

private:
    s32 mVariant = 4;
};

// The notices that take a look on one part: the telops on "insmlt" with
// the look item "setmlt", and the two continue calls. A notice with a
// variant waits for look 0 or 1 (the continue calls also for their seat,
// given through setSeat); the minigame telop waits until its owner clears
// its hold flag.
class uQelTelopBase : public tQelNotice<uExtGUIInstantDisp> {
public:
    // What the look sets: the item "setmlt" at 10020, or at 10020 + the
    // variant, or the display's multiple value to the variant.
    enum class Look : u8 { ITEM, ITEM_BY_VARIANT, MULTIPLE_BY_VARIANT };

    void startup() override;
    // Looks 0 and 1; others are refused.
    void setVariant(s32 variant);
    void setHold(bool on) { mHold = on ? 1 : 0; }

protected:
    uQelTelopBase(const QelNoticeRule& rule, const char* part, u32 layer, u32 priority, Look look, u8 hold);
    bool waitsForLook() const override { return true; }
    bool applyLook() override;

    const char* mpPart;
    u32 mPriority;
    Look mLook;
    u8 mHold;
    s32 mVariant = 2;
};

#define QEL_TELOP(Class)                                                                                               \
    class Class : public uQelTelopBase {                                                                               \
        VX_DTI_DECLARE(Class)                                                                                          \
                                                                                                                       \
    public:                                                                                                            \
        Class();                                                                                                       \
    };
QEL_TELOP(uQelNoticeMessageMinigame)
QEL_TELOP(uQelNoticeMessageWaitDicegame)
QEL_TELOP(uQelNoticeMessageWaitFullsize)
QEL_TELOP(uQelNoticeMessageWaitLow)
QEL_TELOP(uQelNoticeMessageWaitMiddleLine)
QEL_TELOP(uQelTelopMessageMiddleLine)
QEL_TELOP(uQelNoticeContinueChanceTitleCall)
QEL_TELOP(uQelNoticeContinueFixedCall)
#undef QEL_TELOP
