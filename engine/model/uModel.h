#pragma once
// The animated model unit: a model with joints posed by motions. The
// joints (one record per joint of the model resource) turn their local
// rotation, scale and translation into world matrices in a fixed
// calculation order (parents first, constraint targets before the joints
// that read them). Up to eight motion slots play motions of up to sixteen
// motion lists at once; every update binds the slots whose motion changed,
// moves the model by the motions' root tracks, decodes and blends the
// joints' poses, steps the frames, cross-fades from captured poses and
// updates the joint matrices.
//
// Joint numbers (u8) name joints through the model resource's 256-entry
// number table (255 = no joint). Matrices are row-vector 4 x 4 (a point p
// maps to p x M, row 3 the translation); quaternions are (x, y, z, w) with
// the Hamilton product.
//
// Nothing is allocated per update: the joint arrays come with the model,
// the per-slot track arrays with the slot count, the key-frame state with
// both. A unit is moved by one thread at a time and touches only its own
// joints and slots; the model resource and the motion lists are read only.

#include <cstddef>

#include "engine/core/nMotion.h"
#include "engine/math/VxCurve.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uBaseModel.h"

class rModel;
class uModel;
namespace nDraw {
class Texture;
}

class uModel : public uBaseModel {
    VX_DTI_DECLARE(uModel)

public:
    static constexpr u32 kSlotNum = 8;
    static constexpr u32 kMotionListNum = 16;
    static constexpr u8 kNoJoint = 255;
    static constexpr u16 kNoMotion = 0xFFFF;

    // mMotionCalcFlag bits.
    static constexpr u32 CALC_PARENT_SCALE = 1u << 6;  // kernels on normalised parents
    static constexpr u32 CALC_UNIT_SCALE = 1u << 14;
    static constexpr u32 CALC_PLAIN_ANYWAY = 1u << 20;
    static constexpr u32 CALC_CONSTRAINTS = 1u << 24;
    static constexpr u32 CALC_SOLVER_KINDS = 1u << 25;  // some bound track gave a joint a solver kind
    static constexpr u32 CALC_UNSCALED = 1u << 26;
    static constexpr u32 CALC_NO_KERNEL = 1u << 27;
    static constexpr u32 CALC_IDENTITY_REST = 1u << 28;
    static constexpr u32 CALC_HAS_MOTION = 1u << 29;
    static constexpr u32 CALC_FULL_DECODER = 0x82004140u;

    // Motion attribute bits (Motion::mAttr).
    enum : u32 {
        ATTR_ROOT_STILL = 0x1,
        ATTR_ROOT_RESET = 0x2,
        ATTR_NO_LOOP = 0x4,
        ATTR_NO_BASE_TRANS = 0x8,
        ATTR_HOLD = 0x10,
        ATTR_ROOT_ABSOLUTE = 0x20,
        ATTR_SCALE_TRACKS = 0x40,
        ATTR_ROOT_SET_QUAT = 0x80,
        ATTR_MIRROR = 0x100,
        ATTR_NO_POSE = 0x200,
        ATTR_PREV_STEP = 0x400,
        ATTR_FLOOR_FRAME = 0x800,
        ATTR_NO_BASE_QUAT = 0x1000,
        ATTR_ROOT_ABSOLUTE_SCALED = 0x2000,
        ATTR_FULL_DECODER = 0x4000,
        ATTR_ROOT_MIRROR = 0x8000,
        ATTR_CONTINUE = 0x10000,
        ATTR_START_OVERRUN = 0x20000,
        ATTR_ADDITIVE = 0x40000,
        ATTR_REPLACE = 0x80000,
        ATTR_RECORD_FLAG1 = 0x100000,
        ATTR_NO_END_SEQUENCE = 0x200000,
    };
    // Motion state bits (Motion::mState).
    enum : u16 {
        STATE_END_NEXT = 0x1,  // the end is reached within the next step
        STATE_RELOAD = 0x2,
        STATE_END = 0x4,
        STATE_FADE = 0x100,
    };

    class Joint;

    // A joint constraint: it runs after its joint's matrix and may read
    // other joints (its targets). A composite constraint reads the targets
    // of its sub-constraints instead of its own.
    class Constraint : public VxObject {
        VX_DTI_DECLARE(Constraint)

    public:
        ~Constraint() override = default;
        virtual void apply(Joint* joint, uModel* model) = 0;
        virtual u32 getTargetNum() const { return 0; }
        virtual Joint* getTarget(u32) const { return nullptr; }
        // Composite constraints: their sub-constraints, each with targets.
        virtual u32 getSubConstraintNum() const { return 0; }
        virtual const Constraint* getSubConstraint(u32) const { return nullptr; }
    };

    class Joint : public VxObject {
        VX_DTI_DECLARE(Joint)

    public:
        // Chain flag bits.
        static constexpr u8 CHAIN_CONSTRAINT = 0x1;
        static constexpr u8 CHAIN_VISITING = 0x2;
        // mAttr bits.
        static constexpr u8 ATTR_NO_MOTION = 0x01;
        static constexpr u8 ATTR_ROT_INVERSE = 0x08;  // blended toward the parent-inverse rotation
        static constexpr u8 ATTR_SKIP = 0x20;
        static constexpr u8 ATTR_NO_FADE = 0x40;
        static constexpr u32 kDepthUnknown = 0xFFFFFFFFu;

        Joint() = default;
        void registerProperties(VxPropertyList* list) override;

        Joint* getParentJoint() const;
        u8 getCalcNo() const;
        void setConstraint(Constraint* constraint);
        void setQuat(const VxVector4& q) { mQuat = q; }
        void setWorldPosition(const VxVector4& p) {
            mWorld.m[3][0] = p.x, mWorld.m[3][1] = p.y, mWorld.m[3][2] = p.z, mWorld.m[3][3] = 1.0f;
        }
        // Local scale, rotation and translation from the world matrix and the
        // parent's (the unit's for a root).
        void setLocalFromWorld(uModel* model, u32 flag);
        const VxMatrix& getWorldMatrix() const { return mWorld; }
        // The local frame: rows 0-2 the rotation of mQuat (scale and offset
        // not applied), row 3 mTrans; returns out.
        VxMatrix* getLocalMatrix(VxMatrix* out) const;
        // mQuat from the upper 3 x 3 (not normalised afterwards), mTrans from
        // row 3 (fourth word 0); column 3 is not read.
        void setLocalMatrix(const VxMatrix& m);

        Constraint* mpConstraint = nullptr;
        f32 mLength = 0.0f;
        u32 mDepth = 0;
        VxMatrix mWorld = vxIdentity();
        VxVector4 mOffset{0, 0, 0, 0};
        VxVector4 mQuat{0, 0, 0, 1};
        VxVector4 mScale{1, 1, 1, 0};
        VxVector4 mTrans{0, 0, 0, 0};
        u8 mAttr = 0;
        u8 mParent = kNoJoint;
        u8 mType = 0;
        u8 mNo = 0;
        u8 mSymmetry = kNoJoint;
        u8 mChildNum = 0;
        u8 mChain = 0;
        uModel* mpOwner = nullptr;
        u8 mShaderAttributes[4] = {};

    private:
        u32 getAttrProperty() const { return mAttr; }
        void setAttrProperty(u32 v) { mAttr = static_cast<u8>(v); }
        u32 getParentProperty() const { return mParent; }
        void setParentProperty(u32 v);
        u32 getSymmetryProperty() const { return mSymmetry; }
        void setSymmetryProperty(u32 v);
        u32 getTypeProperty() const { return mType; }
        void setTypeProperty(u32 v) { mType = static_cast<u8>(v); }
        u32 getNoProperty() const { return mNo; }
        u32 getCalcNoProperty() const { return getCalcNo(); }
        u32 getChildNumProperty() const { return mChildNum; }
    };

    // A node of the joint dependency graph: an owned child array.
    class JointDAGNode : public VxObject {
        VX_DTI_DECLARE(JointDAGNode)

    public:
        JointDAGNode() = default;
        ~JointDAGNode() override;
        JointDAGNode(const JointDAGNode&) = delete;
        JointDAGNode& operator=(const JointDAGNode&) = delete;
        // Appends a child; false when the array cannot grow.
        bool addChild(JointDAGNode* child);
        u32 getChildNum() const { return mChildNum; }
        JointDAGNode* getChild(u32 i) const { return i < mChildNum ? mppChildren[i] : nullptr; }

        u8 mFlags[2] = {};

    private:
        JointDAGNode** mppChildren = nullptr;
        u32 mChildNum = 0;
        u32 mCapacity = 0;
    };

    // The pose a cross-fade starts from, one per joint.
    struct FadePose {
        static constexpr u32 COVERED_MASK = 0x7;  // rotation, translation, scale covered by a later slot
        static constexpr u32 CAPTURE = 0x8;
        static constexpr u32 FADING = 0x10;
        static constexpr u32 KEPT = 0x20;
        s32 mSlot = -1;
        u32 mFlags = 0;
        u32 mReserved[2] = {};
        VxVector4 mQuat{0, 0, 0, 1};
        VxVector4 mTrans{0, 0, 0, 0};
        VxVector4 mScale{1, 1, 1, 0};
    };

    class Motion : public VxObject {
        VX_DTI_DECLARE(Motion)

    public:
        // The bound tracks of one joint in one slot: what every pose step
        // reads, in two cache lines. The scale track, read only by the full
        // decoder, has its cursor in the slot's own array (mpScaleCursors).
        struct alignas(128) JointTracks {
            static constexpr u32 HAS_ROT = 0x1, HAS_TRANS = 0x2, HAS_SCALE = 0x4, CHAIN = 0x8;
            static constexpr u32 FULL_ROT = 0x10, FULL_TRANS = 0x20, FULL_SCALE = 0x40;
            u32 mFlags;
            nMotion::Cursor mRot;
            nMotion::Cursor mTrans;
        };
        static_assert(sizeof(JointTracks) == 128);
        // Key-frame channel state: cached key index, current and previous
        // value (an s32 or f32 by the channel's kind).
        struct KeyFrameState {
            u32 mIndex;
            u32 mValue;
            u32 mPrev;
        };

        Motion();
        void registerProperties(VxPropertyList* list) override;

        bool isEnd() const { return (mState & STATE_END) != 0; }
        void setFrame(f32 f) { mNextFrame = mFrame = f; }
        // Reload request with the motion number; a fade when mInterFrame is set.
        void setMotionNo(u32 number);
        // Evaluates the key-frame channels at a frame into their values.
        void evaluateKeyFrames(f32 frame);
        // OR of the flags of the sequence segments of track (0-3) that the
        // frames from..to touch.
        u32 getSequenceFlags(u32 track, s32 from, s32 to) const;
        // Channel value as stored (s32 or f32 bits); 0 beyond the channels.
        u32 getKeyFrameValue(u32 channel) const;
        f32 getKeyFrameFloat(u32 channel) const;
        // The value before the last motion start; 0 beyond the channels.
        u32 getPrevKeyFrameValue(u32 channel) const;
        // Whether the motion's channel holds keys, and the channel word's
        // bits 8-23.
        bool hasKeyFrame(u32 channel) const;
        u16 getKeyFrameWork(u32 channel) const;
        // The channels the model keeps state for (its KeyFrameNum).
        u32 getKeyFrameSlotNum() const { return mKeyFrameStateNum; }
        u32 getKeyFrameNum() const { return mKeyFrameNum; }

        u16 mMotionNo = kNoMotion;
        u16 mState = 0;
        u16 mPrevState = 0;
        u32 mAttr = 0;
        f32 mStartFrame = 0.0f;
        f32 mOverrun = 0.0f;
        f32 mPrevStep = 0.0f;
        VxVector4 mStepQuat{0, 0, 0, 1};
        VxVector4 mStepTrans{0, 0, 0, 0};
        f32 mInterFrame = 0.0f;
        f32 mInterCount = 0.0f;
        f32 mBlend = 1.0f;
        f32 mNextFrame = 0.0f;
        f32 mFrame = 0.0f;
        f32 mPrevFrame = 0.0f;
        f32 mFrameMax = 0.0f;
        f32 mLoopFrame = 0.0f;
        f32 mSpeed = 1.0f;
        f32 mFadeWeight = 0.0f;
        f32 mEvalFrame = 0.0f;
        VxEaseCurve mInterCurve{};
        VxVector4 mPrevQuat{0, 0, 0, 1};
        VxVector4 mPrevTrans{0, 0, 0, 0};
        VxVector4 mBaseQuat{0, 0, 0, 1};
        VxVector4 mBaseTrans{0, 0, 0, 0};
        VxVector4 mRootQuat{0, 0, 0, 1};
        VxVector4 mRootTrans{0, 0, 0, 0};
        nMotion::Cursor mRootTransCursor{};
        nMotion::Cursor mRootRotCursor{};
        const u8* mpSequence[4] = {};  // entries of 8 bytes {bits, frames}
        u32 mSequenceNum[4] = {};
        u32 mSequence[4] = {};
        u32 mPrevSequence[4] = {};
        JointTracks* mpJointTracks = nullptr;
        nMotion::Cursor* mpScaleCursors = nullptr;  // by joint, in the block of mpJointTracks
        u32 mKeyFrameNum = 0;
        const u8* mpKeyFrameTable = nullptr;  // 12-byte channel records
        const rMotionList* mpKeyFrameList = nullptr;  // the list the table lies in
        KeyFrameState* mpKeyFrameState = nullptr;
        u32 mKeyFrameStateNum = 0;  // the model's key-frame limit

    private:
        u32 getMotionNoProperty() const { return mMotionNo; }
        void setMotionNoProperty(u32 v) { setMotionNo(v); }
        f32 getFrameProperty() const { return mFrame; }
        u32 getStateProperty() const { return mState; }
        u32 getKeyFrameNumProperty() const { return mKeyFrameNum; }
    };

    uModel();
    ~uModel() override;
    uModel(const uModel&) = delete;
    uModel& operator=(const uModel&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void updateLocalMatrix() override;
    void updateWorldMatrix() override;
    const VxMatrix* getWorldMatrix(s32 number) override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    void setModel(rModel* model) override;
    void draw(cDraw* context) override;
    void setupDraw(cDraw* context) override;
    void drawPrimitives(cDraw* context, rModel* model, nDraw::Material* const* materials, const VxVector4& sortPosition,
                        s32 cullMask, s32 shadowCull) override;
    // The view-mask bits of the draw passes the unit takes part in: the
    // base model's, the motion-blur view, and views 11 and 12.
    static constexpr u32 kModelDrawPassMask = 0x1827;
    // The vertex-update passes of the common section (draw layer 13): the
    // skinned positions into the position targets, then the normals rebuilt
    // from them into the normal result. Nothing without the model's update
    // data or its textures.
    void drawPositionUpdatePass(cDraw* context);
    void drawNormalUpdatePass(cDraw* context);

    // ---- Added operations ----
    virtual void updateJoints(u32 flags);
    virtual bool setMotionSlot0(u32 motionNo, f32 interFrame, f32 frame, f32 speed, u32 attr);
    // Starts a motion in a slot (0-7); false past slot 7 or without the
    // motion (the slot is then idle).
    virtual bool setMotion(u32 slot, u32 motionNo, f32 interFrame, f32 frame, f32 speed, u32 attr);
    virtual void syncJointsFromWorld();
    virtual bool query() { return false; }
    virtual bool probeGround(Joint* joint, VxVector4* point);
    // The step after the motion: the unscaled local matrix, the solver stage
    // when the pose decoder flagged solver joints, and the cross-fades.
    virtual void postMotion();
    // Hooks of the solvers: the target of a limb's end joint and of a leg's
    // foot, held in the joint's world matrix in solver space, with the
    // chain's root point; true when the hook moved the target. The model's
    // own versions change nothing.
    virtual bool adjustLimbEnd(Joint* joint, VxVector4* point);
    virtual bool adjustFoot(Joint* joint, VxVector4* point);

    // ---- Joints ----
    u32 getJointNum() const { return mJointNum; }
    Joint* getJoint(u32 index) const { return index < mJointNum ? &mpJoints[index] : nullptr; }
    Joint* getJoints() const { return mpJoints; }
    const u8* getCalcOrder() const { return mpCalcOrder; }
    Joint* findJoint(u32 number) const;
    const VxMatrix* getJointMatrix(s32 number);
    void markConstraintChain(Joint* joint);
    void buildCalcOrder();
    void rebuildJointDependency();
    void updateJointMatrices(const u8* order, u32 count, u32 flags);
    // The joint kernels updateJointMatrices picks from mMotionCalcFlag: the
    // world matrix from mQuat, mScale and mTrans on the parent's (the
    // unit's for a root).
    void jointKernelScaled(Joint& joint);
    void jointKernelUnscaled(Joint& joint);
    void jointKernelParentScale(Joint& joint);
    void jointKernelUnitScale(Joint& joint);
    void resetPose();
    void computeJointLocalFromBind(const Joint* joint, VxVector4* trans, VxVector4* quat) const;
    void updateBoundsFromJoints();
    void requestJointDependencyUpdate() { mPendingDependency = 1; }

    // ---- Joint solvers ----
    // The solver stage: advances the waist adjustment, builds the base
    // matrix (the unscaled local matrix lowered by it), runs the kernel that
    // each joint's mType selects, in joint-array order, blends the joints
    // with attribute bit 8 toward their parent-inverse rotation and lowers
    // the root joint by the waist adjustment. Kernels read the joints' local
    // values and write new local rotations and translations; a chain with a
    // missing joint is left untouched.
    void solveJointTypes();
    // Legs of thigh, knee, (ankle,) foot numbered n, n+1, ...: the foot's
    // local pose is the target in solver space, put on the ground by
    // adjustFoot; thigh and knee bend by the law of cosines.
    void solveAxisLegAnkle(const VxMatrix& base, u8 n, u32 type);
    void solveAxisLeg(const VxMatrix& base, u8 n, u32 type);
    void solveTwoBoneLeg(const VxMatrix& base, u8 n, f32 side, f32 bendSign, u32 polePlane);
    void solveTwoBoneLegX(const VxMatrix& base, u8 n, f32 side);
    void solveThreeBoneLeg(const VxMatrix& base, u8 n, f32 side, f32 bendSign);
    void solveSplitKneeLeg(const VxMatrix& base, u8 n, f32 side, f32 bendScale);
    void solveAnkleTargetLeg(const VxMatrix& base, u8 n, f32 side, f32 bendSign);
    // Limbs of upper, middle, (bend,) end numbered n, n+1, ...: the end's
    // target is a direction from the upper joint's parent, offered to
    // adjustLimbEnd; the bones lie on X and the hinge on Y.
    void solveLimbSeparateBend(const VxMatrix& base, u8 n, f32 side, u32 polePlane);
    void solveLimbAlignEnd(const VxMatrix& base, u8 n, f32 side, u32 keepEndRotation, u32 polePlane);
    void solveLimbPoleFrame(const VxMatrix& base, u8 n, f32 side, u32 poleFromGrandparent, u32 polePlane);

    // ---- Palette ----
    // Binds the palette variant for the joint count and the render system's
    // skinning capacity; the variant chosen (1242, 1244; 0 none).
    u32 selectSkinning(cDraw* context) const;
    // Writes every joint's inverse bind x world matrix (three transposed
    // rows) into the model's palette rows and binds them; false without
    // rows or a mapped palette.
    bool writePalette(cDraw* context);
    u32 getPaletteHandle() const { return mPaletteHandle; }
    // Per frame parity: the joints' shader attributes as 256 x 1 texels of
    // four floats (bytes / 255), while the unit's shader-attribute switch
    // is on; the current parity's texture is released when it is off.
    void updateJointAttributeTexture();
    nDraw::Texture* getJointAttributeTexture(u32 parity) const { return mpJointAttributes[parity & 1]; }
    // The vertex-update textures of a model with vertex-texture data:
    // position target, normal result, second position target, normal
    // target; the unit joins the common section's view.
    void createVertexTextures();
    nDraw::Texture* getVertexTexture(u32 i) const { return i < 4 ? mpVertexTextures[i] : nullptr; }

    // ---- Motion ----
    Motion& getMotionSlot(u32 slot) { return mMotion[slot < kSlotNum ? slot : 0]; }
    void setMotionList(u32 index, rMotionList* list);
    rMotionList* getMotionList(u32 index) const { return index < kMotionListNum ? mpMotionList[index] : nullptr; }
    // The motion of a number (and its list), null for 0xFFFF, an empty list
    // slot, an index past the list or a motion without frames.
    const rMotionList::Motion* getMotion(u32 motionNo, const rMotionList** list = nullptr) const;
    void setBlendNum(u32 n);
    u32 getBlendNum() const { return mBlendNum; }
    void updateMotion();
    void bindMotions();
    void bindMotion(u32 slot, const rMotionList* list, const rMotionList::Motion* motion);
    void computeMotionFrames();
    void applyMotionKeys();
    void advanceMotionFrames();
    void blendJointsFast();
    void blendJoints();
    void updateRootMotion();
    void applyCrossFade();
    void mirrorJointPose(const Joint* joint, VxVector4* trans, VxVector4* quat) const;
    FadePose* getFadePoses() const { return mpFadePose; }

    // The rest rotation of a joint: the rotation of its bind matrix.
    VxVector4 getRestQuat(u32 index) const;

    u32 mModelStatus = 0;
    u32 mMotionCalcFlag = 0;
    u32 mLatchedAttr = 0;
    u32 mPaletteWarmUp = 0;
    f32 mMotionBlurDist = 2000.0f;
    f32 mMotionBlurLimite = 100.0f;
    u32 mPaletteHandle = 0xFFFFFFFFu;
    VxVector4 mNullTransScale{1, 1, 1, 0};
    VxVector4 mDeltaPos{0, 0, 0, 0};
    VxVector4 mDeltaQuat{0, 0, 0, 1};
    u32 mKeyFrameLimit = 4;  // KeyFrameNum
    u8 mShowJointNo = 1;
    u8 mUpdateNormal = 0;
    u8 mSolverJoints = 0;
    u8 mGroundAdjustActive = 0;
    f32 mMorphWeight[4] = {};
    VxVector4 mBasePlane{0, 1, 0, 0};
    f32 mWaistOffset = 0.0f;
    f32 mWaistAdjustFactor = 0.0f;
    f32 mWaistAdjust = 0.0f;
    VxEaseCurve mWaistAdjustCurve{0.33333f, 0.66666f};
    f32 mWaistAdjustSpeed = 2.0f;
    f32 mHeelHeight = 0.0f;
    f32 mRotInverseWeight = 1.0f;
    u32 mFootAdjustType = 0xFFFFFFFFu;
    u32 mFootAdjustFilter = 0x3FFFFFFFu;
    u32 mFootAdjustGroupBit = 1;
    u8 mAnkleAdjust = 1;
    u8 mFootAdjust = 1;
    VxMatrix mUnscaledLocal = vxIdentity();

protected:
    // The model resource the joints were built from.
    const rModel* jointModel() const;
    // The unit's world-not-plain switch (set by the kernels on normalised
    // parents) and its bounds, as the joints give them.
    void markWorldNotPlain();
    bool worldNotPlain() const;
    void setJointBounds(const VxVector4& centre, f32 radius, const VxVector4& halfExtents);
    void releaseJointAttributeTextures();
    void releaseVertexTextures();
    void bindVertexTextures(cDraw* context);
    VxVector4 boundsCentre(u32 joint, const VxVector4& centre) const override;
    u32 allocatePalette(u32 matrixCount);
    void releasePalette();

private:
    friend class Joint;
    VxObject* getMotionListProperty(u32 n) const { return getMotionList(n); }
    void setMotionListProperty(VxObject* list, u32 n);
    u32 getMotionListCount() const { return kMotionListNum; }
    VxObject* getMotionProperty(u32 n) const { return n < kSlotNum ? const_cast<Motion*>(&mMotion[n]) : nullptr; }
    u32 getSlotCount() const { return kSlotNum; }
    VxObject* getJointProperty(u32 n) const { return getJoint(n); }
    const VxMatrix& jointParentMatrix(const Joint& joint) const;
    void initJointsFromModel();
    void freeJoints();
    void freeSlotWork();
    bool allocSlotWork();
    u32 computeJointDepth(Joint* joint);
    u32 maxTargetDepth(const Constraint* list);
    void sortCalcOrder();
    bool parentChainValid(u32 index, u32 parent) const;
    void stepSlot(Motion& s, u32 index);
    void stepSlotFade(Motion& s, u32 index, f32 dt);
    void collectSequences(Motion& s, bool forward, bool wrapped, f32 frameBeforeSnap);
    VxVector4 evalRoot(nMotion::Cursor* c, f32 frame, bool mirror, bool rotation) const;
    void advanceWaistAdjust();
    void blendRotationInverse(Joint& joint);
    void dispatchSolver(const VxMatrix& base, const Joint& joint);
    void solveAxisChain(const VxMatrix& base, u8 n, u32 type, bool withAnkle);
    void solveLimb(const VxMatrix& base, u8 n, f32 side, bool keepEndRotation, u32 polePlane, bool poleFromGrandparent,
                   bool targetByLength);

    u32 mJointNum = 0;
    Joint* mpJoints = nullptr;
    const u8* mpNumberTable;
    u8* mpCalcOrder = nullptr;
    VxVector4* mpRestQuat = nullptr;
    FadePose* mpFadePose = nullptr;
    u32 mBlendNum = 4;
    Motion mMotion[kSlotNum];
    rMotionList* mpMotionList[kMotionListNum] = {};
    Motion::KeyFrameState* mpKeyFrameBlock = nullptr;
    u8 mPendingDependency = 0;
    nDraw::Texture* mpJointAttributes[2] = {};
    nDraw::Texture* mpVertexTextures[4] = {};
};
