#pragma once
// The in-game notices that both programs register: short announcements that play one
// layout, run their own step machine every frame (look, open, hold, close)
// and remove themselves when done. Their owners add them to a move line,
// give them variants, seats and close requests, and poll them; a notice
// never calls its owner.
//
// Steps of tQelNotice: 0 wait for the look and apply it (members that wait
// for nothing open in this step), 1 open (and the opening sound), 2 wait
// until open, 3 hold, 4 wait until closed and kill itself.
//
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/uQelGUISize.h"

// How a notice holds once it is open.
enum class QelNoticeHold : u8 {
    FRAMES,  // closes in the Nth frame step after the one that found it open
    MIN_THEN_REQUEST,  // counts to 30, then closes on a close request
    UNTIL_REQUEST,  // closes on a close request
    COUNTDOWN,  // counts N down, closes at 0
};

// What a notice asks of the program that shows it: the seat's sound
// effect. The satellite sets it at start; the center leaves it empty, so its
// notices play no seat sound.
struct QelNoticeHooks {
    using SeatSound = void (*)(s32 seat, s32 se);
    static SeatSound sSeatSound;
};

// Starts a notice's target effect: a flying icon is placed at its start and
// flies from there; another unit is only waited for.
void qelLaunchNoticeTarget(cUnit* target);

struct QelNoticeRule {
    const char* mpLayout;
    QelNoticeHold mHold;
    u32 mFrames;
    s32 mOpenSe;  // -1: none
};

template <class Base>
class tQelNotice : public Base {
public:
    s32 getStep() const { return static_cast<s32>(mStep); }
    void requestClose() { mCloseRequest = 1; }
    void setSeat(s32 seat) { mSeat = seat; }
    void move() override {
        Base::move();
        step();
    }

protected:
    // The notice's life: its look, the opening, the hold, the close.
    enum class eStep : s32 {
        ApplyLook = 0,
        Open = 1,
        WaitOpen = 2,
        Hold = 3,
        WaitClosed = 4,
    };
    explicit tQelNotice(const QelNoticeRule& rule) : mRule(rule) {}

    // Step 0: true once the look is given and applied; members that wait
    // for nothing apply their look and say true.
    virtual bool applyLook() { return true; }
    virtual bool waitsForLook() const { return false; }
    // The seat's sound effect, through the program's hook.
    virtual void playSe(s32 se) {
        if (QelNoticeHooks::sSeatSound) QelNoticeHooks::sSeatSound(mSeat, se);
    }
    // The hold has ended: close (members may do more).
    virtual void onClose() { Base::close(); }
    // Every frame step of the hold, after its count.
    virtual void onHeld() {}
    // Closed: whether the notice may go now.
    virtual bool canKill() { return true; }

    void bindLayout() {
        rGUI* layout = uExtGUI::loadGuiResource(mRule.mpLayout);
        Base::setResource(layout);
        layout->release();  // the notice keeps its own reference
    }
    void step();
    bool hold();

    const QelNoticeRule& mRule;
    eStep mStep = eStep::ApplyLook;
    u32 mFrames = 0;
    s32 mSeat = 0;
    u8 mCloseRequest = 0;
};

// ---- On the plain display ----

class uQelNoticeBetTime : public tQelNotice<uExtGUIInstantDisp> {
    VX_DTI_DECLARE(uQelNoticeBetTime)

public:
    uQelNoticeBetTime();
    void startup() override;
    s32 getVariant() const { return mVariant; }

private:
    s32 mVariant;
};

// The dice won, by dice kind; when it closes the dice fly to the seat's
// cockpit. The owner gives the dice kind and the seat.
class uQelNoticeGetDice : public tQelNotice<uExtGUIInstantDisp> {
    VX_DTI_DECLARE(uQelNoticeGetDice)

public:
    uQelNoticeGetDice();
    void startup() override;
    void setDiceKind(s32 kind) { mDiceKind = kind; }
    s32 getDiceKind() const { return mDiceKind; }

protected:
    void onClose() override;
    // The flying dice toward the seat's cockpit, made in the frame step the
    // notice closes: on the notice's screen (its draw view), in its groups
    // less their low 16 bits, on move line 14, flying from their start.
    virtual void launchFlyingDice();
    virtual s32 getMultiple() const { return 0; }

    s32 mDiceKind = -1;
};

class uQelNoticeGetDiceLarge : public uQelNoticeGetDice {
    VX_DTI_DECLARE(uQelNoticeGetDiceLarge)

public:
    uQelNoticeGetDiceLarge() = default;

protected:
    s32 getMultiple() const override { return 1; }
};

class uQelNoticeDraskEntry : public tQelNotice<uExtGUIInstantDisp> {
    VX_DTI_DECLARE(uQelNoticeDraskEntry)

public:
    uQelNoticeDraskEntry();
    void startup() override;
};

// ---- On the sized display ----

class uQelNoticeSized : public tQelNotice<uQelGUIInstantDispSize> {
public:
    void startup() override;

protected:
    uQelNoticeSized(const QelNoticeRule& rule, u32 priority, s32 size);
};

#define QEL_SIZED_NOTICE(Class, Base)                                                                                  \
    class Class : public Base {                                                                                        \
        VX_DTI_DECLARE(Class)                                                                                          \
                                                                                                                       \
    public:                                                                                                            \
        Class();                                                                                                       \
                                                                                                                       \
    protected:                                                                                                         \
        Class(const QelNoticeRule& rule, s32 size);                                                                    \
    };
QEL_SIZED_NOTICE(uQelNoticeBossRight, uQelNoticeSized)
QEL_SIZED_NOTICE(uQelNoticeGameEnd, uQelNoticeSized)
QEL_SIZED_NOTICE(uQelNoticeGameStart, uQelNoticeSized)
#undef QEL_SIZED_NOTICE

// The won jackpot right: once it has been shown 30 frames it starts its
// target unit (once), closes on a close request, and goes when closed and
// the target has died. Its end kills a target that still lives.
class uQelNoticeJackpotRight : public uQelNoticeSized {
    VX_DTI_DECLARE(uQelNoticeJackpotRight)

public:
    uQelNoticeJackpotRight();
    ~uQelNoticeJackpotRight() override;
    void setTarget(cUnit* target) { mTarget = target; }

protected:
    void onHeld() override;
    bool canKill() override { return !mTarget.get(); }
    // Starts the target effect (qelLaunchNoticeTarget).
    virtual void launchTarget(cUnit* target) { qelLaunchNoticeTarget(target); }

private:
    UnitLink mTarget;
    bool mLaunched = false;
};

class uQelNoticeGameEndLarge : public uQelNoticeGameEnd {
    VX_DTI_DECLARE(uQelNoticeGameEndLarge)

public:
    uQelNoticeGameEndLarge();
};

class uQelNoticeGameStartLarge : public uQelNoticeGameStart {
    VX_DTI_DECLARE(uQelNoticeGameStartLarge)

public:
    uQelNoticeGameStartLarge();
};

// ---- Plain units ----

// The achievement banner: plays its layout once and removes itself when
// the layout has stopped.
class uQelNoticeAchievement : public uExtGUI {
    VX_DTI_DECLARE(uQelNoticeAchievement)

public:
    uQelNoticeAchievement();
    void startup() override;
    void move() override;
};

// The lucky roulette's call banners: only their layouts; their owner plays
// and removes them.
class uQelNoticeLuckyMessageAll : public uGUI {
    VX_DTI_DECLARE(uQelNoticeLuckyMessageAll)

public:
    uQelNoticeLuckyMessageAll();
    void startup() override;
};

class uQelNoticeLuckyMessageLucky : public uGUI {
    VX_DTI_DECLARE(uQelNoticeLuckyMessageLucky)

public:
    uQelNoticeLuckyMessageLucky();
    void startup() override;
};
