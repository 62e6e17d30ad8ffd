#pragma once
// Minigame 3's payout object (the fishing): the 1000 point values of the
// line table, the dice events, and the four spots (shadows) of each cast:
// their kinds and sizes, drawn from the table's windows and upgraded when
// a spot is chosen, and the giant announcement that turns the chosen spots
// giant on a drawn cast. The game writes its counts of plays, results and
// landed fish here. Frame thread only.

#include "game/common/cQelPayoutRange.h"
#include "game/satellite/records/cQelPayoutMinigame.h"

class cQelPayoutMinigame3 : public cQelPayoutMinigame {
    VX_DTI_DECLARE(cQelPayoutMinigame3)

public:
    static constexpr u32 kPoints = 1000;
    static constexpr u32 kSpots = 4;
    static constexpr u32 kRanges = 10;
    static constexpr f64 kSpecialScale = 0.46163789123811283;
    // The chosen spot value that takes all four.
    static constexpr s32 ALL_SPOTS = 5;

    // A spot's catch: none, 0 to 3 Fints, a big one, the giant.
    enum Kind : s32 {
        KIND_NONE = 0,
        KIND_FINTS_0 = 2,
        KIND_FINTS_1 = 3,
        KIND_FINTS_2 = 4,
        KIND_FINTS_3 = 5,
        KIND_BIG = 6,
        KIND_GIANT = 7,
    };
    struct Spot {
        u8 mFlag = 0;
        s32 mKind = 0;  // a Kind
        s32 mSize = 0;
    };

    cQelPayoutMinigame3() { mKind = 8; }

    const char* getTablePath() const override { return "st\\payout\\minigame3"; }
    const VxDTI* getTableClass() const override;
    const char* getGameName() const override { return "Fintを釣り上げろ"; }
    f64 getSpecialScale() const override { return kSpecialScale; }
    void start() override;
    // Before the start: the point values and the dice of the bet added
    // since the last judge; after it, the spots of the next cast.
    bool judge() override;
    s32 getPointValue(u32 index) const { return index < kPoints ? mPoint[index] : mPoint[kPoints - 1]; }
    s32 getTableValue(u32 index) const override { return getPointValue(index); }
    s32 getTableWin(u32 index) const { return getPointValue(index); }
    // 0 for kind 0, the big and giant values for kinds 6 and 7, else 1.
    s32 getFishValue(s32 kind) const;
    // The spots of the next cast (the first when no play is counted yet).
    void drawSpots();

    cQelPayoutRange mRange[kRanges];
    f32 mUpgrade[4] = {};
    s32 mPoint[kPoints] = {};
    u32 mPreviousBet = 0;
    Spot mSpot[kSpots];
    s32 mKindCount[8] = {};
    // The giant announcement: the play it comes on and its state (off, armed
    // until that play, due on the next draw, spent), kept as its number.
    enum eNoticeState : s32 { NOTICE_OFF = 0, NOTICE_ARMED = 1, NOTICE_DUE = 2, NOTICE_SPENT = 3 };
    s32 mNoticePlay = 0;
    s32 mNoticeState = NOTICE_OFF;
    u8 mNoticeFlag = 0;
    s32 mNoticePlayCount = 0;

    // What the game counts.
    s32 mPlays = 0;
    s32 mResultCount[6] = {};
    s32 mLastResult = -1;
    s32 mChosen = 0;
    s32 mLanded[3] = {};  // plain, big, giant Fint
    s32 mFintCount = 0;

protected:
    void readTable(const rQelPayoutMinigame& table) override;
    void writeOwnLogHeader(VxStream* stream) override;
    void writeOwnLogColumns(VxStream* stream) override;
};
