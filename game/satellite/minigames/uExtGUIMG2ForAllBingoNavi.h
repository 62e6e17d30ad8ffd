#pragma once
// The bingo's lines navigation beside the lines counter: an instant
// display whose shown look follows a value (0, 1 or 2, look 10020 +
// value) and replays whenever the owner changes that value while it is
// shown. The owner writes mValue directly. Frame thread only.

#include "game/common/uExtGUIInstantDisp.h"

class uExtGUIMG2ForAllBingoNavi : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uExtGUIMG2ForAllBingoNavi)

public:
    uExtGUIMG2ForAllBingoNavi() = default;
    ~uExtGUIMG2ForAllBingoNavi() override;

    void move() override;
    void playShown() override { playSequence(kSeqLook + mValue, false); }
    void playReplay() override { playSequence(kSeqReplay, false); }
    void playOut() override { playSequence(kSeqClose, false); }

    s32 mLastValue = 0;
    s32 mValue = 0;
};

// A plain instant display with its own part set, made only by name from
// data through its class record.
class uExtGUIMG2NowAllBingoNavi : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uExtGUIMG2NowAllBingoNavi)

public:
    uExtGUIMG2NowAllBingoNavi() = default;
    ~uExtGUIMG2NowAllBingoNavi() override;
};
