#pragma once
// Sound requests for physical events, as object files: a rigid body's
// first contact, contact end, sliding, rolling and impacts ("sprr"); a
// soft body's requests by distance ("spsr"); a joint's requests by speed
// ("spjr"). Each entry names an SE request resource and number; after a
// load the entries are sorted and indexed for lookups.
//
// Loaded on the loading thread; read by the frame thread once loaded.

#include "engine/core/VxArray.h"
#include "engine/core/cResource.h"
#include "engine/math/VxConstants.h"

// What every entry carries: the request resource (counted) and its number.
class cSoundPhysicsRequest : public VxObject {
public:
    ~cSoundPhysicsRequest() override;
    cResource* getSoundRequest() const { return mpSoundRequest; }
    void setSoundRequest(cResource* const* request);

    cResource* mpSoundRequest = nullptr;
    u32 mReqNo = 0;
};

class rSoundPhysicsRigidBody : public cResource {
    VX_DTI_DECLARE(rSoundPhysicsRigidBody)

public:
    enum Kind : u32 { KIND_FIRST, KIND_FINISH, KIND_SLIDE, KIND_ROLL, KIND_PHYSICS, KIND_NUM };
    static constexpr u32 kMaterials = 64;
    static constexpr u32 kAnyMaterialRow = 64;  // the row entry of material -1

    // One entry: a material (-1 any), a threshold for the continuous kinds.
    class cSoundRequestDataBase : public cSoundPhysicsRequest {
    public:
        s8 mTargetMaterialNo = 0;
        f32 mThreshold = 0.0f;  // speed, revolution (radians) or force
    };
    class cSoundFirstRequestData : public cSoundRequestDataBase {
        VX_DTI_DECLARE(cSoundFirstRequestData)
    public:
        void registerProperties(VxPropertyList* list) override;
    };
    class cSoundFinishRequestData : public cSoundRequestDataBase {
        VX_DTI_DECLARE(cSoundFinishRequestData)
    public:
        void registerProperties(VxPropertyList* list) override;
    };
    class cSoundSlideRequestData : public cSoundRequestDataBase {
        VX_DTI_DECLARE(cSoundSlideRequestData)
    public:
        void registerProperties(VxPropertyList* list) override;
    };
    class cSoundRollRequestData : public cSoundRequestDataBase {
        VX_DTI_DECLARE(cSoundRollRequestData)
    public:
        void registerProperties(VxPropertyList* list) override;
        // Shown in revolutions, kept in radians.
        f32 getRevolution() const { return mThreshold * 0.15915494f; }
        void setRevolution(f32 revolutions) { mThreshold = revolutions * kVxTwoPi; }
    };
    class cSoundPhysicsRequestData : public cSoundRequestDataBase {
        VX_DTI_DECLARE(cSoundPhysicsRequestData)
    public:
        void registerProperties(VxPropertyList* list) override;
    };

    rSoundPhysicsRigidBody();
    ~rSoundPhysicsRigidBody() override;
    const char* getExtension() const override { return "sprr"; }
    void registerProperties(VxPropertyList* list) override;
    // A file that cannot be read keeps the entries and tables.
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    VxArray& getArray(u32 kind) { return mData[kind < KIND_NUM ? kind : 0]; }
    const cSoundRequestDataBase* getData(u32 kind, u32 i) const;
    // The first entry of the kind for the material (-1: the any-material
    // entry), or -1.
    s32 getRow(u32 kind, s32 material) const;
    // Sorts the entries and builds the rows (after a load).
    void buildTables();

    bool mIsUsingMaterialNo[KIND_NUM] = {true, true, true, true, true};
    bool mEnableRequestDuringContact[KIND_NUM] = {true, true, true, true, true};
    s8 mMaterialNoConvTbl[kMaterials] = {};

private:
    void takeFrom(rSoundPhysicsRigidBody& other);
    VxArray mData[KIND_NUM];
    s32 mRow[KIND_NUM][kMaterials + 1];
};

class rSoundPhysicsSoftBody : public cResource {
    VX_DTI_DECLARE(rSoundPhysicsSoftBody)

public:
    static constexpr u32 kIds = 64;
    class cSoundPhysicsRequestData : public cSoundPhysicsRequest {
        VX_DTI_DECLARE(cSoundPhysicsRequestData)
    public:
        void registerProperties(VxPropertyList* list) override;
        u32 mId = 0;
        f32 mDistance = 0.0f;
    };

    rSoundPhysicsSoftBody();
    ~rSoundPhysicsSoftBody() override { mData.deleteAll(true); }
    const char* getExtension() const override { return "spsr"; }
    void registerProperties(VxPropertyList* list) override;
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    VxArray& getArray() { return mData; }
    const cSoundPhysicsRequestData* getData(u32 i) const;
    s32 getFirstIndex(u32 id) const { return id < kIds ? mFirst[id] : -1; }
    s32 convertId(u32 id) const { return id < kIds ? static_cast<s32>(mIdConvTbl[id]) : -1; }
    f32 getLargestDistance() const { return mLargestDistance; }
    void buildIndex();

    u32 mIdConvTbl[kIds];

private:
    VxArray mData;
    s32 mFirst[kIds];
    f32 mLargestDistance = 100.0f;
};

class rSoundPhysicsJoint : public cResource {
    VX_DTI_DECLARE(rSoundPhysicsJoint)

public:
    static constexpr u32 kJoints = 500;
    class cSoundJointRequestData : public cSoundPhysicsRequest {
        VX_DTI_DECLARE(cSoundJointRequestData)
    public:
        void registerProperties(VxPropertyList* list) override;
        u32 mJointNo = 0;
        f32 mSpeed = 0.0f;
        s32 mSoundJointNo = -1;
    };

    rSoundPhysicsJoint();
    ~rSoundPhysicsJoint() override { mData.deleteAll(true); }
    const char* getExtension() const override { return "spjr"; }
    void registerProperties(VxPropertyList* list) override;
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    VxArray& getArray() { return mData; }
    const cSoundJointRequestData* getData(u32 i) const;
    s32 getFirstIndex(u32 joint) const { return joint < kJoints ? mFirst[joint] : -1; }
    s32 convertJoint(u32 joint) const { return joint < kJoints ? static_cast<s32>(mJointNoConvTbl[joint]) : -1; }
    void buildIndex();

    u32 mJointNoConvTbl[kJoints];

private:
    VxArray mData;
    s32 mFirst[kJoints];
};
