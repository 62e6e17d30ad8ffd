/*
 * Takes the square's data in setup and turns it into a placed, drawable model in startup, so setup
 * has to run first.
 */
#include "game/satellite/dice/uQelDicePanel.h"

#include <numbers>

#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "game/satellite/dice/QelDiceSeat.h"

VX_DTI_DEFINE(uQelDicePanel, uModel, 0);

uQelDicePanel::uQelDicePanel() { setDisplaySwitch(false); }

void uQelDicePanel::setup(const Setup& s) {
    mView = s.mView;
    mIndex = s.mIndex;
    mKind = s.mKind;
    mSquarePos = vxVector(s.mPosition.x, s.mPosition.y, s.mPosition.z);
    mMoveAngle = s.mMoveAngle;
    mArriveAngle = s.mArriveAngle;
    mpModelPath = s.mModelPath;
}

void uQelDicePanel::startup() {
    rModel* model = loadModelResource(mpModelPath);
    setModel(model);
    model->release();
    mPos = mSquarePos;
    // The angle arrives in degrees and setAngleY gets radians: 90 becomes about 1.571.
    setAngleY(mArriveAngle * kVxPi / 180.0f);
    mDrawMode = kDrawLayer;
    setDrawView(mView);
}
