#pragma once
// The premiere game's cockpit: the framework cockpit (its bet counter shows
// the seat's premiere stock, its stock counter the medals won, its payout
// counter the third box's prize) with the game's own parts over the stage:
// a label with the prize over each treasure box, the reveal of a box, a
// marker and a prize balloon per round, and the navigation banner with its
// hit or miss judgement. Parts whose layout is not loaded are left out and
// count as up. Frame thread only.

#include "game/satellite/minigames/cQelMinigameCptUI2.h"

class uExtGUIInstantDisp;

class cQelPremieregame1UI : public cQelMinigameCptUI2 {
    VX_DTI_DECLARE(cQelPremieregame1UI)

public:
    static constexpr s32 kLayouts = 12;
    enum { JUDGE_NONE = 0, JUDGE_HIT = 1, JUDGE_MISS = 2 };

    cQelPremieregame1UI() = default;
    ~cQelPremieregame1UI() override;

    void setup() override;
    bool update() override;
    rGUI* getLayout(s32 index) const override { return index >= 0 && index < kLayouts ? mLayout[index] : nullptr; }

    void showBoxLabel(s32 box, s32 prize);
    bool isBoxLabelUp(s32 box) const;
    void showBoxReveal(s32 box, s32 prize);
    bool isRevealUp() const;
    void closeReveal();
    void showRoundMarker(s32 round);
    void showRoundPrize(s32 round, s32 prize);
    void clearRoundDisplays();
    void showNavi(s32 kind, s32 character);
    bool isNaviUp() const;
    void showJudgement(bool hit);
    void setJackpotValue(u32 value) { setPayoutCounterValue(value); }

    // The digit style of a number: 1 to 6 by its magnitude, 11 to 16 for
    // the second set.
    static s32 digitStyleOf(s32 value, bool secondSet);

    s32 mJudgement = JUDGE_NONE;
    s32 mNaviWordSeq = 0;
    s32 mNaviBaseSeq = 0;
    s32 mNaviRightSeq = 0;
    // What was asked for last (kept also when a part's layout is missing).
    s32 mNaviKind = -1;
    s32 mNaviShown = 0;
    s32 mLastJudgement = JUDGE_NONE;
    s32 mPrizeStyle[3] = {};
    s32 mRevealedBox = -1;

protected:
    void playPremiere(s32 cue);
    void stopPremiere(s32 cue);

private:
    uExtGUIInstantDisp* makePart(UnitLink& link, uExtGUIInstantDisp* part, s32 layout, u32 priority, f32 x, f32 y);
    static bool isPartUp(const UnitLink& label, const UnitLink& number);
    void applyNaviSequences();

    rGUI* mLayout[kLayouts] = {};
    UnitLink mBoxLabel[3];
    UnitLink mBoxNumber[3];
    UnitLink mReveal;
    UnitLink mRevealNumber;
    UnitLink mRoundMarker[3];
    UnitLink mRoundPrize[3];
    UnitLink mNaviLeft;
    UnitLink mNaviRight;
};
