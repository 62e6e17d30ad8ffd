#include "game/satellite/minigames/uExtGUIMG2ForAllBingoNavi.h"

// Both are laid out as instant displays but list the layout unit as their
// parent class, as the data that creates them by name expects.
VX_DTI_DEFINE(uExtGUIMG2ForAllBingoNavi, uExtGUI, 0);
VX_DTI_DEFINE(uExtGUIMG2NowAllBingoNavi, uExtGUI, 0);

uExtGUIMG2ForAllBingoNavi::~uExtGUIMG2ForAllBingoNavi() = default;
uExtGUIMG2NowAllBingoNavi::~uExtGUIMG2NowAllBingoNavi() = default;

void uExtGUIMG2ForAllBingoNavi::move() {
    // The value is looked at before the display's own step, so a change made
    // while opening shows with the opening's end and once more a frame later.
    if (mPhase == PHASE_SHOWN && mValue != mLastValue) {
        mLastValue = mValue;
        playShown();
    }
    uExtGUIInstantDisp::move();
}
