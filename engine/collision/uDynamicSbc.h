#pragma once
// Skinned dynamic collision mesh unit: a triangle mesh (rDynamicSbc) skinned
// to a model each frame, so that queries hit the model's deformed surface.
// Each frame the vertices are moved by the model's joint matrices, the
// triangles' boxes rebuilt and one tree per sub-mesh rebuilt from them
// (parts above 1000 triangles split into four sub-meshes); the unit's box is
// the union of the active parts' trees. The skinned-mesh registry files the
// unit in its tree and drives the update in three stages (skin, trees,
// bounds), as jobs of the main system when threaded. Frame thread, except
// the stage jobs, which touch disjoint vertex ranges and sub-meshes.

#include <memory>
#include <vector>

#include "engine/collision/cBVHCollision.h"
#include "engine/collision/cScrCollisionMoveMatrix.h"
#include "engine/collision/sCollisionSkinMesh.h"
#include "engine/math/VxShape.h"
#include "engine/scene/cUnit.h"

class rDynamicSbc;
class uModel;
class cResource;

class uDynamicSbc : public cUnit {
    VX_DTI_DECLARE(uDynamicSbc)

public:
    static constexpr u32 kSplitLimit = 1000;

    struct SubMesh {
        std::unique_ptr<cBVHCollision> mpTree;
        std::unique_ptr<VxAABB[]> mpLeafBoxes;
        u32 mPartSlot = 0;
        u32 mFirst = 0;
        u32 mCount = 0;
    };
    struct PartSlot {
        u32 mPartNumber = 0;
        SubMesh mSubMesh[4];
        u32 mSubMeshNum = 0;
    };

    uDynamicSbc();
    ~uDynamicSbc() override;

    void registerProperties(VxPropertyList* list) override;
    // Follows the owner's part display; drops a dying owner.
    void move() override;
    // Runs every update step.
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    // Dies (unless fixed) and in every case releases the mesh.
    void kill() override;

    // Finds (without a resource given: by the model resource's path) and
    // builds the mesh, and registers with the collision system.
    virtual void setOwner(uModel* model, rDynamicSbc* resource = nullptr);
    virtual uModel* getOwner() const { return mpOwner; }

    // The registry's per-frame step (nothing without an owner).
    virtual void updateSkin(bool skin, bool trees, bool bounds, bool runJobs);
    bool isReady() const;
    bool hasMesh() const { return mpStaticData != nullptr && !mParts.empty(); }
    void adoptResource(rDynamicSbc* resource);
    void release();

    // The skin matrices, then the vertices of job range r (0-3 quarters, 4
    // all).
    void computeSkinMatrices();
    void skinRange(uintptr_t range);
    // Sub-mesh (j << 16) | i.
    void rebuildSubMesh(uintptr_t which);
    const VxVector4* getDeformedVertices() const { return mDeformed.empty() ? nullptr : mDeformed.data(); }
    const PartSlot* getPartSlot(u32 i) const { return i < mParts.size() ? &mParts[i] : nullptr; }
    u32 getPartSlotNum() const { return static_cast<u32>(mParts.size()); }
    u32 getJobRange(u32 r, u32 end) const { return mJobRange[r][end]; }

    uModel* mpOwner = nullptr;
    rDynamicSbc* mpStaticData = nullptr;
    // World box of all active sub-meshes.
    VxAABB mCollisionBox{};
    nCollision::cScrCommonFilter mFilter;
    bool mFlgPartsActive[256];
    bool mUpdated = false;
    bool mFlgMultiThread = true;
    sCollision::cSbcSkinMesh::cRegisterInfo* mpRegisterInfo = nullptr;

private:
    struct SkinMatrix {
        f32 m[3][4];
    };

    void build();
    void findResource();
    void resetBounds();
    VxObject* getOwnerProperty() const;
    void setOwnerProperty(VxObject* owner);
    cResource* getStaticDataProperty() const;
    void setStaticDataProperty(cResource* const* resource);
    u32 getGroupProperty() const { return mFilter.mGroupIndex; }
    void setGroupProperty(u32 index) { mFilter.setGroupIndex(static_cast<u8>(index > 255 ? 255 : index)); }

    std::vector<SkinMatrix> mSkin;
    std::vector<VxVector4> mDeformed;
    u32 mJobRange[5][2] = {};
    std::vector<PartSlot> mParts;
};
