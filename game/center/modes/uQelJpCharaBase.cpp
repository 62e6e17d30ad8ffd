/*
 * Runs slot 0's motion for a jackpot character and answers queries about it. Each answer depends
 * on two flags, one set when a motion list is attached and one renewed by each play. Unless both
 * hold, code waiting on the motion sees it as over.
 */
#include "game/center/modes/uQelJpCharaBase.h"

#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "game/center/modes/uQelJpCenterPanel.h"

VX_DTI_DEFINE(uQelJpCharaBase, uQelModel, 0);

namespace {
constexpr f32 kNoMotionFrame = 1.0e9f;
}  // namespace

void uQelJpCharaBase::startup() {
    uQelModel::startup();
    play(getIdleMotion());
}

void uQelJpCharaBase::load(const char* modelPath, const char* motionPath) {
    if (modelPath)
        if (auto* m = static_cast<rModel*>(qelJpPanel::load(&rModel::DTI, modelPath))) {
            setModel(m);
            m->release();
            setAngleY(kVxPi);
        }
    if (motionPath)
        if (auto* l = static_cast<rMotionList*>(qelJpPanel::load(&rMotionList::DTI, motionPath))) {
            setMotionList(0, l);
            l->release();
            // Must be set before the play below, which returns at once while it is false.
            mHasMotions = true;
            play(39);
        }
}

void uQelJpCharaBase::play(s32 motion) {
    if (!mHasMotions) return;
    // A negative number is ruled out before the cast, which would turn -1 into 4294967295.
    mPlayable = motion >= 0 && getMotion(static_cast<u32>(motion)) != nullptr;
    if (mPlayable) setMotionSlot0(static_cast<u32>(motion), 10.0f, 0.0f, 1.0f, 0);
}

bool uQelJpCharaBase::isMotionEnded() {
    if (!playing()) return true;
    Motion& m = getMotionSlot(0);
    return m.mMotionNo == kNoMotion || m.isEnd();
}

f32 uQelJpCharaBase::motionFrame() { return playing() ? getMotionSlot(0).mFrame : kNoMotionFrame; }

f32 uQelJpCharaBase::motionLength() { return playing() ? getMotionSlot(0).mFrameMax : 0.0f; }
