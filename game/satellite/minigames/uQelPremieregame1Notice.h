#pragma once
// The premiere game's notice unit: the chain message, the final-round
// notice, the jackpot message, the completion banner, and the result
// frame, amount and announcement. The three messages close and go by
// themselves; the result parts stay until the notice is killed. Parts
// whose layout is not loaded are left out (then counted as closed or
// gone, and never as shown). Frame thread only.

#include "game/satellite/minigames/uQelMinigameNotice2.h"

class uExtGUIInstantDisp;

class uQelPremieregame1Notice : public uQelMinigameNotice2 {
    VX_DTI_DECLARE(uQelPremieregame1Notice)

public:
    static constexpr u32 kMoveLine = 13;
    enum { L_COMPLETION, L_FINAL, L_JACKPOT, L_CHAIN, L_FRAME, L_AMOUNT, L_ANNOUNCE, L_COUNT };

    uQelPremieregame1Notice() = default;
    ~uQelPremieregame1Notice() override;

    void startup() override;
    void move() override;

    void showChain();
    void showFinalRound();
    void showJackpot();
    void showCompletion();
    void showResultFrame();
    void showResultAmount(u32 amount);
    void showAnnouncement();

    bool isChainClosed() const { return isClosedOrGone(mChain); }
    bool isFinalRoundClosed() const { return isClosedOrGone(mFinal); }
    bool isJackpotClosed() const { return isClosedOrGone(mJackpot); }
    // A message left out for want of its layout counts as shown.
    bool isJackpotOpen() const { return !mLayout[L_JACKPOT] || isShown(mJackpot); }
    bool isResultFrameOpen() const { return !mLayout[L_FRAME] || isShown(mFrame); }
    bool isCompletionGone() const { return mCompletion.get() == nullptr; }
    bool hasAnnouncement() const { return mAnnounce.get() != nullptr; }
    u32 getShownAmount() const { return mAmountValue; }

    rGUI* mLayout[L_COUNT] = {};
    UnitLink mCompletion;
    UnitLink mFinal;
    UnitLink mJackpot;
    UnitLink mChain;
    UnitLink mFrame;
    UnitLink mAmount;
    UnitLink mAnnounce;

private:
    static bool isClosedOrGone(const UnitLink& link);
    static bool isShown(const UnitLink& link);
    uExtGUIInstantDisp* showMessage(UnitLink& link, s32 layout, u32 priority, u32 layer);
    void stepMessage(UnitLink& link);

    u32 mAmountValue = 0;
};
