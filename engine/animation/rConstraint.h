#pragma once
// The constraint resources: small files, one per constraint, that give a
// constraint unit its joint numbers and settings. rConstraint carries the
// identifier and priority every constraint takes; the concrete classes add
// their own data.
//
// Raw files (little-endian): u32 magic ("SCL\0", "LIM\0", "LAT\0",
// "PAR\0", "PAN\0", "EYE\0"), u32 version 0, u32 mID, u32 mPri, then the
// class data. A file with another magic or version, or cut short, is
// refused whole and the resource keeps what it held. The matrix and
// joint-offset resources are object files (format id 0).
//
// Loading runs on the resource loader's thread; afterwards the resources
// are read only.

#include "engine/core/cResource.h"
#include "engine/math/VxVector.h"

class uConstraint;

class rConstraint : public cResource {
    VX_DTI_DECLARE(rConstraint)

public:
    static constexpr u32 kHeaderSize = 16;  // magic, version, mID, mPri

    rConstraint();
    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return ""; }
    bool load(VxStream*) override { return false; }
    bool save(VxStream*) override { return false; }
    // Resets the class data to its defaults.
    virtual void clearData() {}
    // Takes the unit's identifier and priority.
    virtual void storeUnitSettings(const uConstraint* unit);

    u32 mPri = 1000;
    u32 mCnsID = 0;  // the "mID" property

protected:
    // Reads a raw file: the header, then exactly `size` bytes of class data
    // into `data`. False (with a message naming the file) for another
    // magic or version or a file cut short.
    bool readRaw(VxStream* stream, u32 magic, u8* data, u32 size, u32* id, u32* pri) const;
    // Reports a refused file.
    void refuse(const char* what) const;
};

class rCnsScaleNormalize : public rConstraint {
    VX_DTI_DECLARE(rCnsScaleNormalize)

public:
    static constexpr u32 kMagic = 0x004C4353;  // "SCL\0"
    static constexpr u32 kDataSize = 4;
    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "scl"; }
    bool load(VxStream* stream) override;
    void storeUnitSettings(const uConstraint*) override {}

    u32 mJointNo = 0;
};

class rCnsRotateLimit : public rConstraint {
    VX_DTI_DECLARE(rCnsRotateLimit)

public:
    static constexpr u32 kMagic = 0x004D494C;  // "LIM\0"
    static constexpr u32 kDataSize = 28;
    struct Data {
        u8 jointNo = 0;
        u8 order = 0;
        u8 axis = 0;
        VxVector4 rotMax{0, 0, 0, 0};  // radians, w 0
        VxVector4 rotMin{0, 0, 0, 0};
    };
    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "lim"; }
    bool load(VxStream* stream) override;

    Data mData;

private:
    u8 getJointNo() const { return mData.jointNo; }
    void setJointNo(u8 v) { mData.jointNo = v; }
    u8 getOrder() const { return mData.order; }
    void setOrder(u8 v) { mData.order = v; }
    u8 getAxis() const { return mData.axis; }
    void setAxis(u8 v) { mData.axis = v; }
};

class rCnsLookAt : public rConstraint {
    VX_DTI_DECLARE(rCnsLookAt)

public:
    static constexpr u32 kMagic = 0x0054414C;  // "LAT\0"
    static constexpr u32 kDataSize = 16;
    struct Data {
        u8 dir = 0;
        u8 up = 0;
        u8 jointNo = 0;
        u8 targetJointNo = 0;
        VxVector4 targetPos{0, 0, 0, 0};  // w 0
    };
    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "lat"; }
    bool load(VxStream* stream) override;
    void clearData() override { mData = Data{}; }

    Data mData;

private:
    u8 getDir() const { return mData.dir; }
    void setDir(u8 v) { mData.dir = v; }
    u8 getUp() const { return mData.up; }
    void setUp(u8 v) { mData.up = v; }
    u8 getJointNo() const { return mData.jointNo; }
    void setJointNo(u8 v) { mData.jointNo = v; }
    u8 getTargetJointNo() const { return mData.targetJointNo; }
    void setTargetJointNo(u8 v) { mData.targetJointNo = v; }
};

class rCnsLookAtEyeball : public rConstraint {
    VX_DTI_DECLARE(rCnsLookAtEyeball)

public:
    static constexpr u32 kMagic = 0x00455945;  // "EYE\0"
    static constexpr u32 kDataSize = 40;
    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "eye"; }
    bool load(VxStream* stream) override;
    void clearData() override;

    VxVector4 mTargetPos{0, 0, 0, 0};
    u32 mTargetJointNo = 255;
    u32 mREyeJointNo = 255;
    u32 mLEyeJointNo = 255;
    f32 mRotLimitInside = 180.0f;
    f32 mRotLimitOutside = 180.0f;
    f32 mRotLimitUp = 180.0f;
    f32 mRotLimitDown = 180.0f;
};

class rCnsParent : public rConstraint {
    VX_DTI_DECLARE(rCnsParent)

public:
    static constexpr u32 kMagic = 0x00524150;  // "PAR\0"
    static constexpr u32 kDataSize = 4;
    struct Data {
        u16 attr = 0;
        u8 jointNo = 0;
        u8 parentNo = 0;
    };
    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "par"; }
    bool load(VxStream* stream) override;

    Data mData;

private:
    u16 getAttr() const { return mData.attr; }
    void setAttr(u16 v) { mData.attr = v; }
    u8 getJointNo() const { return mData.jointNo; }
    void setJointNo(u8 v) { mData.jointNo = v; }
    u8 getParentNo() const { return mData.parentNo; }
    void setParentNo(u8 v) { mData.parentNo = v; }
};

class rCnsParentN : public rConstraint {
    VX_DTI_DECLARE(rCnsParentN)

public:
    static constexpr u32 kMagic = 0x004E4150;  // "PAN\0"
    // A joint number is a byte: no more pairs than numbers.
    static constexpr u32 kMaxJointNum = 256;

    ~rCnsParentN() override;
    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "pan"; }
    bool load(VxStream* stream) override;
    void clearData() override;

    u32 getJointNum() const { return mJointNum; }
    // Node i's own joint number and its parent's (i below the count).
    u8 getJointNo(u32 i) const { return i < mJointNum ? mpJointNo[i] : static_cast<u8>(255); }
    u8 getParentNo(u32 i) const { return i < mJointNum ? mpJointNo[mJointNum + i] : static_cast<u8>(255); }

    u32 mAttr2 = 0;  // the "mData.attr" property

private:
    u32 mJointNum = 0;
    u8* mpJointNo = nullptr;
};

// Object-file resources.
class rCnsMatrix : public rConstraint {
    VX_DTI_DECLARE(rCnsMatrix)

public:
    static constexpr u16 kFormatId = 0;
    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "mtx"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void storeUnitSettings(const uConstraint*) override {}

    u32 mJoint = 0;
    VxMatrix mMat = vxIdentity();
};

class rCnsJointOffset : public rConstraint {
    VX_DTI_DECLARE(rCnsJointOffset)

public:
    static constexpr u16 kFormatId = 0;
    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "jof"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void storeUnitSettings(const uConstraint*) override {}

    u32 mOrder = 0;
    VxVector4 mRot{0, 0, 0, 0};  // degrees
    VxVector4 mScl{1, 1, 1, 0};
    VxVector4 mTrans{0, 0, 0, 0};
    u32 mJoint = 0;
};

// The IK chain's settings (object file, format id 4).
class rCnsIK : public rConstraint {
    VX_DTI_DECLARE(rCnsIK)

public:
    static constexpr u16 kFormatId = 4;
    static constexpr u32 kMaxJoints = 16;

    // One joint of the chain.
    class JointInfo : public VxObject {
        VX_DTI_DECLARE(JointInfo)

    public:
        JointInfo() = default;
        void registerProperties(VxPropertyList* list) override;
        s32 mJntNo = -1;
        f32 mRotMin = 0.0f;  // degrees
        f32 mRotMax = 0.0f;
        f32 mOffset = 0.0f;
        f32 mScaleOffset = 1.0f;
        bool mReverse = false;
    };

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "ik"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void storeUnitSettings(const uConstraint*) override {}
    // Copies every setting (not the resource bookkeeping).
    void copySettings(const rCnsIK& other);

    bool mUseScale = true;
    s32 mJointNum = 3;
    JointInfo mJoint[kMaxJoints];
    s32 mDir = 4, mUp = 2, mFitDir = 1, mFitUp = 2;
    bool mEffectorLimitEnable = false;
    f32 mEffPitchMin = -90.0f, mEffPitchMax = 90.0f, mEffRotMin = -180.0f, mEffRotMax = 180.0f;
    f32 mEffDistMin = 0.0f, mEffDistMax = 100.0f;
    bool mJointLimitEnable = false, mCollisionEnable = false;
    f32 mHeelOffset = 10.0f, mHeelHeight = 0.0f;
    bool mFit = true;
    f32 mCheckGroundLengthUpper = 100.0f, mCheckGroundLengthLower = 30.0f, mGroundLevel = -100000000.0f;
    bool mGroundDistAdapt = false;
    s32 mEffLimitMode = 0, mJointLimitMode = 0, mCollisionMode = 0, mEffectorBehavior = 0;
    bool mRootBend = false;  // kept with the object, not in the file
    s32 mLimitCoord = 0;
    VxVector4 mLimitCoordOffset{0, 0, 0, 0};
    bool mEffectorTargetModel = false;
    u32 mEffectorTargetJointNo = 0;
    bool mEffectorTargetModelEnable = false;
    bool mUpVectorTargetModel = false;
    u32 mUpVectorTargetJointNo = 0;
    bool mUpVectorTargetModelEnable = false;
    u32 mEffectorControl = 0;
    VxMatrix mOffsetMat = vxIdentity();
    s32 mCenterRefJntNo = -1;
    VxVector4 mCenterPosOffset{0, 0, 0, 0};
    VxVector4 mTransScale{0, 0, 0, 0};
};

// The tiny IK's settings (object file, format id 1; loaded, never saved).
// Unlike the other constraint resources its file holds neither priority nor
// identifier, and the tiny IK does not take them from it.
class rCnsTinyIK : public rConstraint {
    VX_DTI_DECLARE(rCnsTinyIK)

public:
    static constexpr u16 kFormatId = 1;
    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "tik"; }
    bool load(VxStream* stream) override;
    bool save(VxStream*) override { return false; }
    // Writes the object file (tools and tests make fixtures with it).
    bool write(VxStream* stream);

    u32 mAttr2 = 0;  // the "mAttr" property
    u8 mIKDir = 6, mIKUp = 3, mFitDir = 2, mFitUp = 7;
    u8 mBlendMode = 1, mJntRotMode = 1, mEffRotMode = 1, mFitMode = 1, mFitBlendMode = 0;
    u32 mJointNo[4] = {255, 255, 255, 255};
    f32 m3BonePushResist = 1.0f, m3BonePullResist = 1.0f;
    u32 mCollisionMode = 0;
    f32 mGroundOffset = 10.0f, mGroundBlendDist = 10.0f;
    f32 mCheckGroundLengthUpper = 100.0f, mCheckGroundLengthLower = 100.0f;
    u32 mColType = 0x7fffffff, mColGroup = 1, mColFilter = 0x3fffffff;
    s32 mCashTargetJntNo = -1;
    f32 mCashRange = 100.0f;
};
