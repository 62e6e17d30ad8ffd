#pragma once
// Plays sound effects keyed to a model's motions. Each motion layer marks,
// per page, a row of up to 32 sequence entries: an entry holds the
// identifier of a definition in a motion sound-effect table and a bit of
// the layer's per-frame mask. When an entry's bit rises, the unit plays
// its definition at the model or one of its joints, attached or not; a
// definition that goes through the attribute table and whose row depends
// on the ground sounds only when a probe under it finds collision geometry.
//
// Frame thread (the unit move pass); every action is a request to the
// sound system.

#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"
#include "engine/sound/rSoundMotionSe.h"

class cResource;
class rSoundAttributeSe;
class uModel;

class uSoundMotionSe : public cUnit {
    VX_DTI_DECLARE(uSoundMotionSe)

public:
    static constexpr u32 kReqTypes = 8;
    static constexpr u32 kAttributeReqs = 16;
    static constexpr u32 kLayers = 8;
    static constexpr u32 kEntries = 32;
    static constexpr u32 kReqTypeStream = 8;

    uSoundMotionSe() = default;
    ~uSoundMotionSe() override;
    uSoundMotionSe(const uSoundMotionSe&) = delete;
    uSoundMotionSe& operator=(const uSoundMotionSe&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void move() override;

    // Requests choosing sound effect or stream by the resource's class.
    virtual void requestOnJoint(cResource* res, s32 no, cUnit* requester, cUnit* model, s32 joint);
    virtual void requestAtPosDir(cResource* res, s32 no, cUnit* requester, const VxVector4& pos, const VxVector4& dir);
    virtual void requestAtPos(cResource* res, s32 no, cUnit* requester, const VxVector4& pos);
    virtual void request(cResource* res, s32 no, cUnit* requester);
    // The sound-effect requests; each does nothing without a sound system.
    virtual void requestSeOnJoint(cResource* res, s32 no, cUnit* requester, cUnit* model, s32 joint);
    virtual void requestSeAtPosDir(cResource* res, s32 no, cUnit* requester, const VxVector4& pos,
                                   const VxVector4& dir);
    virtual void requestSeAt(cResource* res, s32 no, cUnit* requester, const VxVector4& pos);
    virtual void requestSe(cResource* res, s32 no, cUnit* requester);
    // The stream requests, likewise.
    virtual void requestStreamOnJoint(cResource* res, s32 no, cUnit* requester, cUnit* model, s32 joint);
    virtual void requestStreamAtPosDir(cResource* res, s32 no, cUnit* requester, const VxVector4& pos,
                                       const VxVector4& dir);
    virtual void requestStreamAt(cResource* res, s32 no, cUnit* requester, const VxVector4& pos);
    virtual void requestStream(cResource* res, s32 no, cUnit* requester);
    // Page at most 31; first entry and entry count at most 32.
    virtual void setPageNo(u8 page) { mPageNo = page > 31 ? 31 : page; }
    virtual u8 getPageNo() const { return mPageNo; }
    virtual void setStartIndex(u8 index) { mStartIndex = index > 32 ? 32 : index; }
    virtual u8 getStartIndex() const { return mStartIndex; }
    virtual void setSeqNum(u8 count) { mSeqNum = count > 32 ? 32 : count; }
    virtual u8 getSeqNum() const { return mSeqNum; }
    virtual s32 selectRequestNo(const rSoundMotionSe::cSoundMotionSeData* def) { return def->mSeReqNo[0]; }
    // Hit flags of a segment test against the collision objects; 0: none.
    virtual s32 probeGround(const VxVector4 segment[2]);
    virtual u32 getGroundAttribute() { return 0; }
    virtual u32 getDefaultAttribute() { return 0; }
    virtual u32 getAttributeReqIndex(u32) { return 0; }
    virtual u32 getAttributeReqCount() { return kAttributeReqs; }
    virtual void onPlayed() {}
    virtual void setSeAttachOffset(cResource* res, s32 no, cUnit* requester, const VxVector4& offset);
    virtual void setStreamAttachOffset(cResource* res, s32 no, cUnit* requester, const VxVector4& offset);

    void setMotionSe(rSoundMotionSe* res);
    void setReqType(u32 n, cResource* res);
    void setStream(cResource* res);
    void setAttributeSe(rSoundAttributeSe* res);
    void setAttributeReq(cResource* res, u32 index);
    cResource* getReqType(u32 n) const { return n < kReqTypes ? mpReqType[n] : nullptr; }
    cResource* getAttributeReq(u32 n) const { return n < kAttributeReqs ? mpAttributeReq[n] : nullptr; }

    u8 mPageNo = 2;
    u8 mStartIndex = 0;
    u8 mSeqNum = 32;
    uModel* mpTarModel = nullptr;
    rSoundMotionSe* mpMotionSe = nullptr;  // counted
    cResource* mpReqType[kReqTypes] = {};  // counted
    cResource* mpStream = nullptr;  // counted
    rSoundAttributeSe* mpAttributeSe = nullptr;  // counted
    cResource* mpAttributeReq[kAttributeReqs] = {};  // counted
    u8 mLayerMask = 1;
    u32 mSeqBits[kLayers] = {};
    u32 mPrevSeqBits[kLayers] = {};
    u32 mRiseBits[kLayers] = {};

protected:
    // The model's sequence mask of a layer for page mPageNo (0 for a page
    // the model's motions do not have).
    virtual u32 sequenceMask(u32 layer) const;
    // The identifier in entry `entry` of the layer's sequence table of
    // page mPageNo; 0 when the model has no table there.
    virtual u16 sequenceId(u32 layer, u32 entry) const;

private:
    struct Placement {
        VxVector4 pos;
        VxVector4 dir;  // quaternion
    };
    bool place(const rSoundMotionSe::cSoundMotionSeData* def, s32 joint, Placement* out) const;
    void playMotionSe(const rSoundMotionSe::cSoundMotionSeData* def, s32 no, s32 joint);
    void playAttributeSe(const rSoundMotionSe::cSoundMotionSeData* def, s32 joint);

    cResource* getMotionSeProperty() const;
    void setMotionSeProperty(cResource* const* r);
    template <u32 N>
    cResource* getReqTypeProperty() const {
        return mpReqType[N];
    }
    template <u32 N>
    void setReqTypeProperty(cResource* const* r) {
        setReqType(N, r ? *r : nullptr);
    }
    cResource* getStreamProperty() const { return mpStream; }
    void setStreamProperty(cResource* const* r) { setStream(r ? *r : nullptr); }
    cResource* getAttributeSeProperty() const;
    void setAttributeSeProperty(cResource* const* r);
    cResource* getAttributeReqProperty(u32 n) const { return getAttributeReq(n); }
    void setAttributeReqProperty(cResource* r, u32 n) { setAttributeReq(r, n); }
    u32 getAttributeReqCountProperty() const { return kAttributeReqs; }
    u8 getPageNoProperty() const { return getPageNo(); }
    void setPageNoProperty(u8 v) { setPageNo(v); }
    u8 getStartIndexProperty() const { return getStartIndex(); }
    void setStartIndexProperty(u8 v) { setStartIndex(v); }
    u8 getSeqNumProperty() const { return getSeqNum(); }
    void setSeqNumProperty(u8 v) { setSeqNum(v); }
};
