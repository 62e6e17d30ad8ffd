#pragma once
// The tiny chain's settings ("ctc"): the chain header, one record per
// chain (group) and one per chain link (node), the node records group after
// group in group order.
//
// File (little-endian): "CTC\0", u32 version 22, u32 mID, u32 mPri, a
// 44-byte header, group count x 80-byte group records, node count x 96-byte
// node records. A file with another magic or version, cut short, with more
// groups than a chain can hold, or whose groups' node counts do not add up
// to the header's node count, is refused whole and the resource keeps what
// it held.
//
// Loading runs on the resource loader's thread; afterwards the resource is
// read only.

#include "engine/animation/rConstraint.h"
#include "engine/math/VxVector.h"

class rCnsTinyChain : public rConstraint {
    VX_DTI_DECLARE(rCnsTinyChain)

public:
    static constexpr u32 kMagic = 0x00435443;  // "CTC\0"
    static constexpr u32 kVersion = 22;
    static constexpr u32 kHeaderBytes = 44;
    static constexpr u32 kGroupBytes = 80;
    static constexpr u32 kNodeBytes = 96;
    static constexpr u32 kMaxGroups = 255;

    struct Header {
        u32 mGroupNum = 0;
        u32 mNodeNum = 0;
        u32 mAttr = 0;
        f32 mStepTime = 0, mGravityScaling = 0, mGlobalDamping = 0, mGlobalTransForceCoef = 0;
        f32 mSpringScaling = 0, mWindScaling = 0;
        // Passes per step: stretch, angle, model, self, scroll, chain.
        u8 mSolveNum[6] = {};
    };
    struct GroupRecord {
        u32 mNodeNum = 0;
        u32 mAttr = 0;
        u32 mColAttribute = 0, mColGroup = 0, mColType = 0;
        VxVector4 mGravity{0, 0, 0, 0};
        f32 mDamping = 0, mTransForceCoef = 0, mSpringCoef = 0, mWindCoef = 0;
        f32 mLimitForce = 0, mFrictionCoef = 0, mReflectCoef = 0;
    };
    struct NodeRecord {
        u8 mJointNo = 0, mAttr = 0, mAttach = 0, mRotMode = 0, mAngleMode = 0, mRefJntNo = 0;
        u8 mShapeObject = 0, mShapeScroll = 0;
        f32 mR = 0;
        VxMatrix mAngleAxis = vxIdentity();
        f32 mAngleLimit = 0, mMass = 0, mElasticCoef = 0;
    };

    rCnsTinyChain() = default;
    ~rCnsTinyChain() override;
    rCnsTinyChain(const rCnsTinyChain&) = delete;
    rCnsTinyChain& operator=(const rCnsTinyChain&) = delete;

    const char* getExtension() const override { return "ctc"; }
    bool load(VxStream* stream) override;
    bool save(VxStream*) override { return false; }
    void clearData() override;
    void storeUnitSettings(const uConstraint*) override {}

    // Replaces the content (tools and tests build fixtures with it). False
    // under the same rules as load.
    bool setData(const Header& header, const GroupRecord* groups, const NodeRecord* nodes);
    // Writes the file of the current content.
    bool write(VxStream* stream) const;

    const Header& getHeader() const { return mHeader; }
    u32 getGroupNum() const { return mHeader.mGroupNum; }
    u32 getNodeNum() const { return mHeader.mNodeNum; }
    const GroupRecord* getGroup(u32 i) const { return i < mHeader.mGroupNum ? &mpGroups[i] : nullptr; }
    const NodeRecord* getNode(u32 i) const { return i < mHeader.mNodeNum ? &mpNodes[i] : nullptr; }

    u32 mMagic = kMagic;
    u32 mVersion = kVersion;

private:
    static bool consistent(const Header& header, const GroupRecord* groups);

    Header mHeader;
    GroupRecord* mpGroups = nullptr;
    NodeRecord* mpNodes = nullptr;
};
