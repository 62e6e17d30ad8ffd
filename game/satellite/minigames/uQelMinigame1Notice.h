#pragma once
// Minigame 1's notice unit: on top of the minigame notice, the prize
// counter, the challenge displays and sign, the all-clear display, the
// ball colour of a P-ball and the roll preview's four lines. The short
// displays close as soon as they are open. Frame thread only.

#include "game/satellite/minigames/uQelMinigameNotice2.h"

class uQelMinigame1Notice : public uQelMinigameNotice2 {
    VX_DTI_DECLARE(uQelMinigame1Notice)

public:
    enum Layout {
        L_CHANCE_START,
        L_CHANCE_GOOD,
        L_CHANCE_END,
        L_SIGN,
        L_SIGN_FACE,
        L_PREVIEW_BASE,
        L_PREVIEW_HIGH,
        L_PREVIEW_MID,
        L_PREVIEW_LOW,
        L_ALL_CLEAR,
        L_PRIZE,
        L_BALL,
        L_COUNT
    };

    uQelMinigame1Notice() = default;
    ~uQelMinigame1Notice() override;
    void startup() override;
    void move() override;

    void showPrizeCount(u32 n);
    void showChallenge(s32 kind);
    void showChallengeSign(s32 face);
    void closeChallengeSign();
    void showAllClear();
    void showBallColour(s32 colour);
    void showRollPreview(const s32 faces[4], const s32 counts[4]);
    void closeRollPreview();
    bool isChallengeClosed() const;
    bool isAllClearClosed() const;
    bool isBallColourClosed() const;
    cUnit* getPreviewLine(u32 i) const { return i < 4 ? mPreviewLine[i].get() : nullptr; }
    cUnit* getPrizeCounter() const { return mPrize.get(); }
    cUnit* getBallColour() const { return mBallColour.get(); }

private:
    template <class T>
    T* show(UnitLink& link, Layout layout, u32 priority, u32 layer);

    rGUI* mpOwnLayout[L_COUNT] = {};
    UnitLink mPrize, mChallenge, mBallColour, mAllClear, mPreviewBase, mPreviewLine[4], mSign, mSignFace;
};
