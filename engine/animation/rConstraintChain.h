#pragma once
// The chain setting resource: the runs of joints that a chain constraint
// simulates, one record per chain and one per node.
//
// Raw file (little-endian): u32 magic "CHN\0", u32 version 0, u32 chain
// count (at most 255), then one 32-byte chain record per chain:
//   0 u8 node count, 1 u8 mode (1 spring, 2 follow), 4 u32 offset of the
//   chain's first node record from the start of this chain record,
//   16 f32 gravity rate, 20 f32 time rate, 24 f32 damping factor;
// the node records (92 bytes each, consecutive) lie where the offsets say:
//   0 u32 flags (bit 0 fixed, bit 2 translate only), 4 u16 joint number,
//   6 u8 link count (0-4), 16 3 x f32 lower angle limit, 28 f32 spring,
//   32 3 x f32 upper angle limit, 44 f32 link damping, 48 f32 mass,
//   52 u8 limit on, 53 u8 hit shape, 56 f32 hit radius, 60 f32 damping,
//   64 4 x u8 linked joint numbers, 68 f32 friction, 72 f32 follow free,
//   76 f32 bend spring.
// A file with another magic or version, a count above 255, a link count
// above 4 or a record outside the file is refused whole and the resource
// keeps what it held. Every accepted load advances the change counter.

#include <vector>

#include "engine/animation/rConstraint.h"

class rChainSetting : public rConstraint {
    VX_DTI_DECLARE(rChainSetting)

public:
    static constexpr u32 kMagic = 0x004E4843;  // "CHN\0"
    static constexpr u32 kChainSize = 32;
    static constexpr u32 kNodeSize = 92;
    static constexpr u32 kMaxLinks = 4;

    struct NodeInfo {
        u32 mNodeFlags = 0;
        u16 mNodeJointNo = 0;
        u8 mLinkCount = 0;
        VxVector4 mLimitMin{0, 0, 0, 0};
        f32 mSpringK = 0.0f;
        VxVector4 mLimitMax{0, 0, 0, 0};
        f32 mLinkDamp = 0.0f;
        f32 mNodeMass = 1.0f;
        u8 mLimitOn = 0;
        u8 mHitShape = 0;
        f32 mHitRadius = 0.0f;
        f32 mNodeDamp = 0.0f;
        u8 mLinkJointNo[kMaxLinks] = {};
        f32 mHitFriction = 0.0f;
        f32 mFollowFree = 0.0f;
        f32 mBendK = 0.0f;
    };
    struct ChainInfo {
        u8 mChainMode = 1;
        f32 mGravityRate = 1.0f;
        f32 mTimeRate = 1.0f;
        f32 mDumpFactor = 0.0f;
        std::vector<NodeInfo> mNodes;  // at most 255
        u32 getNodeCount() const { return static_cast<u32>(mNodes.size()); }
    };

    const char* getExtension() const override { return "chn"; }
    bool load(VxStream* stream) override;
    void storeUnitSettings(const uConstraint*) override {}
    // The raw file of the current contents.
    bool write(std::vector<u8>* out) const;
    // Contents changed by code (tools, tests): advances the change counter.
    void touch() { ++mVersion; }

    u32 getChainNum() const { return static_cast<u32>(mChains.size()); }
    u32 getVersion() const { return mVersion; }

    std::vector<ChainInfo> mChains;

private:
    u32 mVersion = 1;
};

// The chain collision resource: the shapes a collision model's joints carry
// for the chain constraint to collide with.
//
// Raw file (little-endian): u32 magic "CCL\0", u32 version 0, u32 shape
// count (at most 65535), then one 64-byte record per shape:
//   0 u32 flags (bit 0: bound to joint A and scaled by it), 4 u16 joint A,
//   6 u16 end joint B of a capsule (0xfff in the low 12 bits: none),
//   8 u8 kind (0 sphere, 1 capsule, 2 box, 3 rotated box),
//   16 3 x f32 point 0 (sphere centre, capsule start, box centre),
//   28 u32 contact attribute (what a chain unit reports on a contact),
//   32 3 x f32 point 1 (capsule end, box size), 44 f32 radius,
//   48 3 x f32 rotation of a kind-3 box about X, Y, Z (radians).
// Refused whole (the resource keeps what it held) for another magic or
// version, a count above 65535 or records cut short.
class rChainCollision : public rConstraint {
    VX_DTI_DECLARE(rChainCollision)

public:
    static constexpr u32 kMagic = 0x004C4343;  // "CCL\0"
    static constexpr u32 kInfoSize = 64;
    static constexpr u32 kMaxInfo = 65535;
    static constexpr u16 kNoEndJoint = 0xfff;

    struct ColInfo {
        u32 mColFlags = 0;
        u16 mColJointNo = 0;
        u16 mColEndJointNo = kNoEndJoint;
        u8 mColShape = 0;
        VxVector4 mColPoint0{0, 0, 0, 0};
        u32 mColAttribute = 0;
        VxVector4 mColPoint1{0, 0, 0, 0};
        f32 mColRadius = 0.0f;
        VxVector4 mColAngle{0, 0, 0, 0};
    };

    const char* getExtension() const override { return "ccl"; }
    bool load(VxStream* stream) override;
    void storeUnitSettings(const uConstraint*) override {}
    bool write(std::vector<u8>* out) const;
    void touch() { ++mVersion; }
    u32 getInfoNum() const { return static_cast<u32>(mInfo.size()); }
    u32 getVersion() const { return mVersion; }

    std::vector<ColInfo> mInfo;

private:
    u32 mVersion = 1;
};
