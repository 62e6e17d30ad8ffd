#pragma once
// The base of units that drive the joints of another model by simulation.
// Each frame (movePassB) it copies the animated pose of every joint of its
// target model into two arrays of pose records: the source poses keep the
// animation, the result poses are what the derived unit changes and writes
// back. Two further steps turn a changed result pose into a rotation delta
// and blend that delta with the animation by mBlendRatio.
//
// Threads: the unit passes of the unit manager; setTargetModel and the
// capture must not run while the target model updates its joints.

#include "engine/model/uModel.h"
#include "engine/scene/cUnit.h"

class uJointAnimator : public cUnit {
    VX_DTI_DECLARE(uJointAnimator)

public:
    struct alignas(16) JointPose {
        VxMatrix mMatrix = vxIdentity();
        VxVector4 mScale{1, 1, 1, 0};
        VxVector4 mRot{0, 0, 0, 1};
        VxVector4 mPos{0, 0, 0, 0};
    };

    uJointAnimator() = default;
    ~uJointAnimator() override;
    uJointAnimator(const uJointAnimator&) = delete;
    uJointAnimator& operator=(const uJointAnimator&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void startup() override {}
    void move() override {}
    // The capture of this frame's joints.
    void movePassB() override { captureJoints(); }
    void movePassC() override {}
    void draw(cDraw*) override {}
    // With a target model: the offset added to every pose's translation.
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;

    // The result poses' rotations relative to the model's second joint
    // matrices, then applyBlendedDeltas.
    virtual void extractDeltaRotations();
    // Each result pose: the source pose turned by the delta blended towards
    // the identity by mBlendRatio (1 keeps the animation).
    virtual void applyBlendedDeltas();
    // The result matrices into the model's joints.
    virtual void writeJointMatrices();

    // Rebuilds the buffers for the model (none without one). A failed
    // allocation sets mForcedInvalid.
    void setTargetModel(uModel* model);
    void releaseBuffers();
    // Copies the model's joints into both pose arrays; sets mJointsReady.
    void captureJoints();

    uModel* getTargetModel() const { return mpTargetModel; }
    const JointPose* getSourcePose(u32 i) const { return i < mJointNum && mpSourcePose ? &mpSourcePose[i] : nullptr; }
    JointPose* getResultPose(u32 i) const { return i < mJointNum && mpResultPose ? &mpResultPose[i] : nullptr; }
    // The pose index of a joint number (255: none).
    u8 jointIndexOf(u32 jointNo) const { return mpJointNoTable && jointNo < 256 ? mpJointNoTable[jointNo] : 255; }

    uModel* mpTargetModel = nullptr;
    uModel* mpSeenTargetModel = nullptr;
    f32 mBlendRatio = 1.0f;
    JointPose* mpSourcePose = nullptr;
    JointPose* mpResultPose = nullptr;
    u32 mJointNum = 0;
    u8* mpJointNoTable = nullptr;
    VxMatrix* mpModelMatrixA = nullptr;
    VxMatrix* mpModelMatrixB = nullptr;
    bool mJointsReady = false;
    bool mForcedInvalid = false;
};
