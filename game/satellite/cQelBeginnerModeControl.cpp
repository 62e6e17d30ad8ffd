/*
 * Keeps the beginner guide's state together with two link flags in the seat data, which are
 * written only when the seat has data.
 */
#include "game/satellite/cQelBeginnerModeControl.h"

#include "game/common/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelBeginnerModeControl, cQelGameControlBase, 0);

namespace {
constexpr u32 kLinkGuideChosen = 0x80;
constexpr u32 kLinkQuestion = 0x100;
}  // namespace

void cQelBeginnerModeControl::start() {
    if (mScreen != 0) return;
    if (mpSeat) mpSeat->setLinkFlag(kLinkQuestion, true);
    mStarted = true;
    mNotify = false;
}

// mSuspended is left alone too, so a suspended control stays suspended after a reset.
void cQelBeginnerModeControl::reset() {
    mScreen = 0;
    mStarted = false;
    mNotify = false;
    mBetGuideWanted = false;
    mInMainGame = true;
    if (mpSeat) {
        mpSeat->setLinkFlag(kLinkGuideChosen, false);
        mpSeat->setLinkFlag(kLinkQuestion, false);
    }
}
