/*
 * Gathers the sequence bits of one motion slot and page of a model and judges them by a rule.
 * check fills mNowSequenceBit and ends in evaluateRule, which compares it with mTargetSequenceBit.
 * mTargetBeforeMotionFrame carries the frame from one full check to the next.
 */
#include "engine/collision/cMotionSequenceSupport.h"

#include "engine/core/VxPropertyList.h"
#include "engine/model/uModel.h"

namespace nCollision {

VX_DTI_DEFINE_NAMED(cMotionSequenceSupport, "nCollision::cMotionSequenceSupport", VxObject, 0);

void cMotionSequenceSupport::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_BOOL>(this, "mFlgActive", &mFlgActive);
    list->addMember<VX_TYPE_U32>(this, "Rule", &Rule);
    list->addMember<VX_TYPE_U32>(this, "MotionListNo", &MotionListNo);
    list->addMember<VX_TYPE_U32>(this, "SequencePageNo", &SequencePageNo);
    list->addMember<VX_TYPE_U32>(this, "mTargetSequenceBit[Hex]", &mTargetSequenceBit);
    list->addMember<VX_TYPE_U32>(this, "mTargetSequenceBit[Bit]", &mTargetSequenceBit, 0x20000u);
    list->addMember<VX_TYPE_U32>(this, "mNowSequenceBit", &mNowSequenceBit, 0x20000u);
    list->addMember<VX_TYPE_U32>(this, "mTargetBeforeMotionNo", &mTargetBeforeMotionNo, 0x20000u);
    list->addMember<VX_TYPE_F32>(this, "mTargetBeforeMotionFrame", &mTargetBeforeMotionFrame, 0x20000u);
}

bool cMotionSequenceSupport::check(uModel* model) {
    mNowSequenceBit = 0;
    if (!mFlgActive) return true;
    // A refusal leaves the gathered bits at 0 and the remembered frame as it was, so the next full
    // check gathers from that older frame.
    if (!model || !model->getMotionList(0) || MotionListNo >= 8 || SequencePageNo >= 4) return false;
    const uModel::Motion& slot = model->getMotionSlot(MotionListNo);
    const f32 frame = slot.mFrame;
    mNowSequenceBit = slot.mSequence[SequencePageNo] |
        slot.getSequenceFlags(SequencePageNo, static_cast<s32>(mTargetBeforeMotionFrame), static_cast<s32>(frame));
    // Stored after the flags are gathered, because that call needs the previous frame; going from
    // 3.7 to 6.2 it is passed 3 and 6.
    mTargetBeforeMotionFrame = frame;
    return evaluateRule();
}

bool cMotionSequenceSupport::evaluateRule() const {
    if (!mFlgActive) return true;
    // With current bits 6 and target 2, RULE_ANY and RULE_NOT_EQUAL hold while RULE_EQUAL and
    // RULE_NONE fail.
    switch (Rule) {
        case RULE_EQUAL: return mNowSequenceBit == mTargetSequenceBit;
        case RULE_ANY: return (mNowSequenceBit & mTargetSequenceBit) != 0;
        case RULE_NOT_EQUAL: return mNowSequenceBit != mTargetSequenceBit;
        case RULE_NONE: return (mNowSequenceBit & mTargetSequenceBit) == 0;
        default: return true;
    }
}

}  // namespace nCollision
