#include "game/center/cQelCenterMain.h"

VX_DTI_DEFINE(cQelCenterMain, cQelGameBase, 0);

void cQelCenterMain::update() {
    if (mState != mLastState) {
        // The bet time (command 2) puts the markers up.
        if (mState == 2) mStep = 1;
        mLastState = mState;
    }
    if (mState != 0) {
        mLastState = 0;
        resetStep();
    }
}
