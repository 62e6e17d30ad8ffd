#pragma once
// Switches a joint group's collision with the animation of its model: one
// motion slot and one page of the model's sequence tracks, a target bit mask
// and a rule. Each check gathers the bits current in that motion (with those
// of entries passed since the previous check) and compares them with the
// target. Belongs to one group; the group's thread only.

#include "engine/core/VxObject.h"

class uModel;

namespace nCollision {

class cMotionSequenceSupport : public VxObject {
    VX_DTI_DECLARE(cMotionSequenceSupport)

public:
    // Rules of evaluateRule.
    static constexpr u32 RULE_EQUAL = 1;
    static constexpr u32 RULE_ANY = 2;
    static constexpr u32 RULE_NOT_EQUAL = 3;
    static constexpr u32 RULE_NONE = 4;

    cMotionSequenceSupport() = default;
    void registerProperties(VxPropertyList* list) override;

    // Gathers mNowSequenceBit from the model and answers evaluateRule; true
    // while the support is off; false for a model without a first motion
    // list or for a slot or page out of range.
    bool check(uModel* model);
    bool evaluateRule() const;

    bool mFlgActive = true;
    u32 Rule = RULE_ANY;
    u32 MotionListNo = 0;
    u32 SequencePageNo = 0;
    u32 mTargetSequenceBit = 0;
    u32 mNowSequenceBit = 0;
    u32 mTargetBeforeMotionNo = 0;
    f32 mTargetBeforeMotionFrame = 0.0f;
};

}  // namespace nCollision
