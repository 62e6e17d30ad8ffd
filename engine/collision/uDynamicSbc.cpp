/*
 * Keeps a triangle mesh in step with an animated model so that collision queries meet its current
 * pose. setOwner takes a reference to the mesh data, then build lays out vertices, parts and trees
 * and registers the unit. After that, updateSkin passes data along a chain: joint matrices fill
 * mSkin, mSkin moves the vertices into mDeformed, those give the leaf boxes and trees, and the
 * trees give mCollisionBox. Each stage reads what the one before wrote, so they must finish in
 * that order. release undoes the set-up and may run repeatedly, since it nulls each pointer it
 * gives up.
 */
#include "engine/collision/uDynamicSbc.h"

#include <algorithm>
#include <cstring>

#include "engine/app/sMain.h"
#include "engine/collision/rDynamicSbc.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/math/VxVectorOps.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"

VX_DTI_DEFINE(uDynamicSbc, cUnit, 0);

namespace {
constexpr f32 kMax = 3.4028235e38f;
}

uDynamicSbc::uDynamicSbc() {
    for (bool& b : mFlgPartsActive) b = true;
    resetBounds();
}

uDynamicSbc::~uDynamicSbc() { release(); }

void uDynamicSbc::resetBounds() {
    // The box starts inside out, minimum above maximum, so the first union replaces both corners.
    // It stays inverted when no active part adds a box.
    mCollisionBox = VxAABB{VxVector4{kMax, kMax, kMax, 0.0f}, VxVector4{-kMax, -kMax, -kMax, 0.0f}};
}

void uDynamicSbc::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_U32>(this, "mSbcType", &mFilter.mScrType, 0x800000u);
    list->addAccessor<VX_TYPE_U32, &uDynamicSbc::getGroupProperty, &uDynamicSbc::setGroupProperty>(this, "mSbcGroup",
                                                                                                   0x800000u);
    list->addAccessor<VX_TYPE_CLASSREF, &uDynamicSbc::getOwnerProperty, &uDynamicSbc::setOwnerProperty>(this, "mpOwner",
                                                                                                        0x800000u);
    list->addAccessorCustom<&uDynamicSbc::getStaticDataProperty, &uDynamicSbc::setStaticDataProperty>(
        this, "mpStaticData", "resource");
    list->addMember<VX_TYPE_BOOL>(this, "mFlgMultiThread", &mFlgMultiThread);
    list->addMemberArray<VX_TYPE_BOOL>(this, "mFlgPartsActive", mFlgPartsActive, 0x200000u);
    cUnit::registerProperties(list);
}

VxObject* uDynamicSbc::getOwnerProperty() const { return mpOwner; }

void uDynamicSbc::setOwnerProperty(VxObject* owner) {
    // An object of another class counts as null, which clears mpOwner but leaves the mesh and its
    // registration in place.
    setOwner(owner && owner->isKindOf(&uModel::DTI) ? static_cast<uModel*>(owner) : nullptr);
}

cResource* uDynamicSbc::getStaticDataProperty() const { return mpStaticData; }

void uDynamicSbc::setStaticDataProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    adoptResource(r && r->isKindOf(&rDynamicSbc::DTI) ? static_cast<rDynamicSbc*>(r) : nullptr);
}

void uDynamicSbc::move() {
    if (!mpOwner) return;
    for (u32 n = 0; n < 256; ++n) mFlgPartsActive[n] = mpOwner->getPartDisp(n);
    if (mpOwner->getState() >= STATE_DYING) {
        mpOwner = nullptr;
        release();
    }
}

// Neither offset is used: the vertices are computed afresh from the joints' world matrices, which
// must already be shifted.
void uDynamicSbc::shiftOrigin(const VxVector4&, const VxVector4&) { updateSkin(true, true, true, true); }

void uDynamicSbc::kill() {
    if (!getFix() && isActive()) cUnit::kill();
    release();
}

void uDynamicSbc::adoptResource(rDynamicSbc* resource) {
    // The new reference is taken before the old one is dropped. Adopting the resource already held
    // goes from one reference to two and back to one, never through zero.
    if (resource) resource->addRef();
    if (mpStaticData) mpStaticData->release();
    mSkin.clear();
    mpStaticData = resource;
    // Fresh elements are zero, so a joint the model lacks contributes nothing to its vertices.
    if (resource) mSkin.resize(resource->getJointNum());
}

void uDynamicSbc::release() {
    sCollision::System* sys = sCollision::getInstance();
    if (sys && mpRegisterInfo) sys->mSkinMeshes.requestUnregister(mpRegisterInfo);
    // The registry entry stops pointing at this unit even when there is no collision system to
    // take the request.
    if (mpRegisterInfo) mpRegisterInfo->mpUnit = nullptr;
    mpRegisterInfo = nullptr;
    if (mpStaticData) mpStaticData->release();
    mpStaticData = nullptr;
    mDeformed.clear();
    // Queries find no part slot once the data is gone.
    mParts.clear();
    mSkin.clear();
    mUpdated = false;
}

void uDynamicSbc::findResource() {
    const rModel* model = mpOwner ? mpOwner->getModel() : nullptr;
    sResource* resources = sResource::getInstance();
    if (!model || !resources || !model->getPath()) return;
    cResource* found = resources->getResource(&rDynamicSbc::DTI, model->getPath(), sResource::REQ_LOAD_NOW);
    if (!found) return;
    if (found->isKindOf(&rDynamicSbc::DTI)) adoptResource(static_cast<rDynamicSbc*>(found));
    // adoptResource took its own reference, so the one from the lookup is given back here, also
    // when the resource was of the wrong class.
    found->release();
}

void uDynamicSbc::setOwner(uModel* model, rDynamicSbc* resource) {
    mpOwner = model;
    if (!model) return;
    // A resource passed in is used as it is, even if the owner has no model resource; only the
    // lookup by path needs one.
    if (resource) {
        adoptResource(resource);
    } else {
        if (!model->getModel()) return;
        findResource();
    }
    if (mpStaticData) {
        build();
    } else {
        mpOwner = nullptr;
    }
}

void uDynamicSbc::build() {
    // A second build starts from nothing rather than leaking the first.
    sCollision::System* sys = sCollision::getInstance();
    if (sys && mpRegisterInfo) sys->mSkinMeshes.requestUnregister(mpRegisterInfo);
    if (mpRegisterInfo) mpRegisterInfo->mpUnit = nullptr;
    mpRegisterInfo = nullptr;
    mParts.clear();

    const rDynamicSbc& mesh = *mpStaticData;
    const u32 v = mesh.getVertexNum();
    mDeformed.assign(v, VxVector4{0.0f, 0.0f, 0.0f, 0.0f});
    const u32 q = v / 4;
    // The last quarter takes the remainder: 10 vertices give 0-2, 2-4, 4-6 and 6-10. Row 4 covers
    // all of them for the unthreaded path.
    const u32 ranges[5][2] = {{0, q}, {q, 2 * q}, {2 * q, 3 * q}, {3 * q, v}, {0, v}};
    std::memcpy(mJobRange, ranges, sizeof(mJobRange));

    mParts.resize(mesh.getPartNum());
    for (u32 i = 0; i < mesh.getPartNum(); ++i) {
        PartSlot& slot = mParts[i];
        const rDynamicSbc::Part& part = mesh.mParts[i];
        slot.mPartNumber = part.mNumber;
        const u32 n = static_cast<u32>(part.mTriangles.size());
        // A part of 1000 triangles stays whole; 1002 split into 250, 250, 250 and 252. An empty
        // part still gets one sub-mesh, with a count of zero.
        if (n <= kSplitLimit) {
            slot.mSubMeshNum = 1;
            slot.mSubMesh[0].mFirst = 0;
            slot.mSubMesh[0].mCount = n;
        } else {
            slot.mSubMeshNum = 4;
            const u32 quarter = n / 4;
            for (u32 k = 0; k < 4; ++k) {
                slot.mSubMesh[k].mFirst = k * quarter;
                slot.mSubMesh[k].mCount = k < 3 ? quarter : n - 3 * quarter;
            }
        }
        for (u32 k = 0; k < slot.mSubMeshNum; ++k) {
            SubMesh& sub = slot.mSubMesh[k];
            sub.mPartSlot = i;
            sub.mpTree = std::make_unique<cBVHCollision>();
            sub.mpTree->setPrimitiveCount(sub.mCount, true, true);
            sub.mpLeafBoxes = std::make_unique<VxAABB[]>(sub.mCount);
        }
    }
    // Registration comes last, so the registry receives a unit whose parts and trees are all
    // allocated.
    if (sys) mpRegisterInfo = sys->mSkinMeshes.registerUnit(this);
}

bool uDynamicSbc::isReady() const {
    // mUpdated holds this false after a release until updateSkin has run with an owner and a mesh.
    return mpOwner && mpOwner->getModel() && mUpdated && getState() == STATE_ACTIVE && (getFlags() & FLAG_MOVE) != 0;
}

void uDynamicSbc::computeSkinMatrices() {
    if (!mpOwner || !mpStaticData) return;
    const rDynamicSbc& mesh = *mpStaticData;
    for (u32 n = 0; n < 256; ++n) {
        const u8 k = mesh.mJointTable[n];
        if (k == rDynamicSbc::kNoJoint || k >= mSkin.size()) continue;
        const uModel::Joint* joint = mpOwner->findJoint(n);
        if (!joint) continue;
        const VxMatrix bw = vxMul(mesh.mJoints[k].mInvBind, joint->getWorldMatrix());
        // Stores the transpose without the fourth column: the translation in row 3 of bw becomes
        // column 3 here, where skinRange multiplies it by the position's w.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) mSkin[k].m[r][c] = bw.m[c][r];
    }
}

void uDynamicSbc::skinRange(uintptr_t range) {
    if (!mpStaticData || range > 4 || mDeformed.empty()) return;
    const rDynamicSbc& mesh = *mpStaticData;
    for (u32 i = mJobRange[range][0]; i < mJobRange[range][1]; ++i) {
        const f32 w[4] = {mesh.mWeights[i].x, mesh.mWeights[i].y, mesh.mWeights[i].z, mesh.mWeights[i].w};
        const auto& idx = mesh.mJointIndexes[i];
        f32 m[3][4];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] = w[0] * mSkin[idx[0]].m[r][c];
        // Blending stops at the first zero weight, so used weights must be packed to the front.
        // Weights 0.7, 0.3, 0, 0 add one more matrix; in 0.5, 0, 0.5, 0 the third would be
        // ignored.
        for (u32 k = 1; k < 4 && w[k] != 0.0f; ++k)
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c) m[r][c] += w[k] * mSkin[idx[k]].m[r][c];
        const VxVector4& p = mesh.mPositions[i];
        VxVector4& out = mDeformed[i];
        out.x = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3] * p.w;
        out.y = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3] * p.w;
        out.z = m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3] * p.w;
        out.w = 0.0f;
    }
}

void uDynamicSbc::rebuildSubMesh(uintptr_t which) {
    // For example, 0x20005 means sub-mesh 2 of part slot 5.
    const u32 i = static_cast<u32>(which & 0xFFFFu);
    const u32 j = static_cast<u32>(which >> 16);
    if (!mpStaticData || i >= mParts.size() || j >= mParts[i].mSubMeshNum) return;
    const rDynamicSbc& mesh = *mpStaticData;
    SubMesh& sub = mParts[i].mSubMesh[j];
    const std::vector<u32>& list = mesh.mParts[i].mTriangles;
    VxAABB all{VxVector4{kMax, kMax, kMax, 0.0f}, VxVector4{-kMax, -kMax, -kMax, 0.0f}};
    for (u32 k = 0; k < sub.mCount; ++k) {
        // Leaf numbers count from the start of the sub-mesh, not the part. With mFirst at 250,
        // leaf 3 is entry 253 of the part's triangle list.
        const rDynamicSbc::Triangle& t = mesh.mTriangles[list[sub.mFirst + k]];
        const VxVector4& a = mDeformed[t.mVertex[0]];
        const VxVector4& b = mDeformed[t.mVertex[1]];
        const VxVector4& c = mDeformed[t.mVertex[2]];
        // One unit of margin on every side gives flat triangles a box with thickness: one lying in
        // y = 0 spans -1 to 1.
        VxAABB box{VxVector4{std::min({a.x, b.x, c.x}) - 1.0f, std::min({a.y, b.y, c.y}) - 1.0f,
                             std::min({a.z, b.z, c.z}) - 1.0f, 0.0f},
                   VxVector4{std::max({a.x, b.x, c.x}) + 1.0f, std::max({a.y, b.y, c.y}) + 1.0f,
                             std::max({a.z, b.z, c.z}) + 1.0f, 0.0f}};
        sub.mpLeafBoxes[k] = box;
        all.minpos = vxMin3(all.minpos, box.minpos);
        all.maxpos = vxMax3(all.maxpos, box.maxpos);
    }
    if (sub.mCount) sub.mpTree->buildOnlineFast(all, sub.mpLeafBoxes.get(), true);
}

// With threading on and runJobs false, the skin and tree stages are only queued. The caller must
// run those jobs before asking for the stage that reads their results.
void uDynamicSbc::updateSkin(bool skin, bool trees, bool bounds, bool runJobs) {
    if (!mpOwner || !mpStaticData) return;
    mUpdated = true;
    // Without a main system the work runs inline, just as with threading off.
    sMain* main = mFlgMultiThread ? sMain::getInstance() : nullptr;
    if (skin) {
        computeSkinMatrices();
        if (main) {
            for (uintptr_t r = 0; r < 4; ++r)
                main->addJob(sMain::JOB_ARG, this, sMain::jobMethod<&uDynamicSbc::skinRange>(), r);
            if (runJobs) main->runJobs(sMain::JOB_ARG);
        } else {
            skinRange(4);
        }
    }
    if (trees) {
        for (u32 i = 0; i < mParts.size(); ++i) {
            // Inactive parts keep their old trees, which is why the bounds stage below skips them
            // by the same flag.
            if (!mFlgPartsActive[mParts[i].mPartNumber & 0xFFu]) continue;
            for (u32 j = 0; j < mParts[i].mSubMeshNum; ++j) {
                const uintptr_t which = (static_cast<uintptr_t>(j) << 16) | i;
                if (main) {
                    main->addJob(sMain::JOB_ARG, this, sMain::jobMethod<&uDynamicSbc::rebuildSubMesh>(), which);
                } else {
                    rebuildSubMesh(which);
                }
            }
        }
        if (main && runJobs) main->runJobs(sMain::JOB_ARG);
    }
    if (bounds) {
        resetBounds();
        for (const PartSlot& slot : mParts) {
            if (!mFlgPartsActive[slot.mPartNumber & 0xFFu]) continue;
            for (u32 j = 0; j < slot.mSubMeshNum; ++j) {
                const SubMesh& sub = slot.mSubMesh[j];
                // A tree without triangles was never built, so its bounds must not enter the
                // union.
                if (!sub.mpTree || !sub.mCount) continue;
                const VxAABB& b = sub.mpTree->getBounds();
                mCollisionBox.minpos = vxMin3(mCollisionBox.minpos, b.minpos);
                mCollisionBox.maxpos = vxMax3(mCollisionBox.maxpos, b.maxpos);
            }
        }
        mCollisionBox.minpos.w = 0.0f;
        mCollisionBox.maxpos.w = 0.0f;
    }
}
