#pragma once
// Makes a pair of eyes look at a target within eye-movement limits. A
// composite: it embeds a look-at and a rotate limit per eye, attaches them
// to the eye joints, keeps their target, switches, priority and weight in
// step with its own, and recomputes their limits every frame from four eye
// limits (inside, outside, up, down; degrees 0-180) scaled by its blend
// weight. Its own apply does nothing: the embedded objects do the work from
// the eye joints' lists (look-at first, then the limit). The embedded
// objects are not on a move line; the owner's move does their frame work.
// Threads as uConstraint.

#include "engine/animation/uCnsLookAt.h"
#include "engine/animation/uCnsRotateLimit.h"

class rCnsLookAtEyeball;

class uCnsLookAtEyeball : public uConstraint {
    VX_DTI_DECLARE(uCnsLookAtEyeball)

public:
    uCnsLookAtEyeball();
    ~uCnsLookAtEyeball() override;
    uCnsLookAtEyeball(const uCnsLookAtEyeball&) = delete;
    uCnsLookAtEyeball& operator=(const uCnsLookAtEyeball&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void apply(uModel::Joint*, uModel*) override {}
    void update() override;
    void remove() override;
    void setResource(cResource* resource) override;
    cResource* getResource() const override;
    void setModel(uModel* model) override;
    void setJoints(uModel::Joint* const*, u32) override {}

    bool setLEyeJointNo(u32 n);
    bool setREyeJointNo(u32 n);
    void setTargetModel(uModel* model);
    void setTargetJointNo(u32 n);
    void setTargetPos(const VxVector4& position);
    VxVector4 getTargetWorldPos() const;
    void setTargetWorldPos(const VxVector4& p);
    // Eye limits in degrees; values outside 0-180 are ignored.
    f32 getLimitInside() const { return mLimitInside; }
    void setLimitInside(f32 v);
    f32 getLimitOutside() const { return mLimitOutside; }
    void setLimitOutside(f32 v);
    f32 getLimitUp() const { return mLimitUp; }
    void setLimitUp(f32 v);
    f32 getLimitDown() const { return mLimitDown; }
    void setLimitDown(f32 v);

    rCnsLookAtEyeball* mpResource = nullptr;
    uModel* mpTargetModel = nullptr;
    VxVector4 mTargetPos{0, 0, 0, 0};
    uCnsLookAt mLookAtL;
    uCnsLookAt mLookAtR;
    uCnsRotateLimit mRotLimitL;
    uCnsRotateLimit mRotLimitR;
    u32 mLEyeJointNo = 0;
    u32 mREyeJointNo = 0;
    u32 mTargetJointNo = 255;
    f32 mLimitInside = 180.0f;
    f32 mLimitOutside = 180.0f;
    f32 mLimitUp = 180.0f;
    f32 mLimitDown = 180.0f;

private:
    bool setEyeJointNo(u32 n, u32* field, uCnsLookAt* lookAt, uCnsRotateLimit* limit);
    void updateLimits();
    u32 getLEyeProperty() const { return mLEyeJointNo; }
    void setLEyeProperty(u32 v) { setLEyeJointNo(v); }
    u32 getREyeProperty() const { return mREyeJointNo; }
    void setREyeProperty(u32 v) { setREyeJointNo(v); }
    uModel* getTargetModelProperty() const { return mpTargetModel; }
    s32 getTargetJointProperty() const { return static_cast<s32>(mTargetJointNo); }
    void setTargetJointProperty(s32 v) { setTargetJointNo(static_cast<u32>(v)); }
};
