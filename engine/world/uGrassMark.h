#pragma once
// Grass marks: units that leave an impression on grass. A point mark acts
// within a radius around a point, a line mark within a radius that changes
// along a segment; either may be carried by a parent unit's joints. A mark
// draws nothing itself: it registers with the grass system, whose mark
// writer passes the marks that overlap a grass draw (their weights and two
// shape vectors) to the grass shader. The weights may be animated by a
// grass wind animation (uGrassEffect).
//
// The grass system must exist before a mark is made. move and movePassB run
// on the unit passes; marks are made and ended on one thread at a time.

#include "engine/math/VxShape.h"
#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/uGrassEffect.h"

class uCoord;

class uGrassMark : public uGrassEffect {
    VX_DTI_DECLARE(uGrassMark)

public:
    static constexpr u32 KIND_POINT = 18;
    static constexpr u32 KIND_LINE = 20;

    // Priority 127; registers with the grass system.
    uGrassMark();
    // Leaves the grass system.
    ~uGrassMark() override;

    void registerProperties(VxPropertyList* list) override;

    // The world box; false (box untouched) when the mark has none.
    virtual bool getBounds(VxAABB* box);
    // The two shape vectors passed to the grass shader.
    virtual VxVector4 getShapeA() const { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    virtual VxVector4 getShapeB() const { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    u32 mMarkKind = 0;
    f32 mMark = 1.0f;
    f32 mFreeze = 0.0f;
    f32 mColorTeak = 0.0f;
};

class uGrassMarkLine : public uGrassMark {
    VX_DTI_DECLARE(uGrassMarkLine)

public:
    uGrassMarkLine() : uGrassMarkLine(VxVector4{}, VxVector4{}, 100.0f) {}
    uGrassMarkLine(const VxVector4& tail, const VxVector4& head, f32 radius);

    void registerProperties(VxPropertyList* list) override;
    // Plays the animation.
    void move() override;
    // Follows the parent's joints and keeps the bounds; kills the mark when
    // its parent is gone.
    void movePassB() override;
    bool getBoundingSphere(VxVector4* sphere) override;
    // Moves both points unless parented.
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    bool getBounds(VxAABB* box) override;
    // (tail, tail radius) and (tail to head, head radius - tail radius).
    VxVector4 getShapeA() const override { return {mWorldTail.x, mWorldTail.y, mWorldTail.z, mTailAttenuation}; }
    VxVector4 getShapeB() const override {
        return {mTailToHead.x, mTailToHead.y, mTailToHead.z, mHeadAttenuation - mTailAttenuation};
    }

    uCoord* getParent() const;
    void setParent(uCoord* parent);

    VxVector4 mBoundsMin{};
    VxVector4 mBoundsMax{};
    VxVector4 mWorldTail{};
    VxVector4 mTailToHead{};
    VxVector4 mHeadPoint;
    VxVector4 mTailPoint;
    f32 mHeadAttenuation;
    f32 mTailAttenuation;
    s32 mHeadParentNo = -1;
    s32 mTailParentNo = -1;

private:
    UnitLink mParentLink;  // mpParent
    bool mHasParent = false;
};

class uGrassMarkPoint : public uGrassMark {
    VX_DTI_DECLARE(uGrassMarkPoint)

public:
    uGrassMarkPoint() : uGrassMarkPoint(VxVector4{}, 100.0f) {}
    uGrassMarkPoint(const VxVector4& point, f32 radius);

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void movePassB() override;
    bool getBoundingSphere(VxVector4* sphere) override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    bool getBounds(VxAABB* box) override;
    // (point, radius); shape B stays zero, which marks a point mark.
    VxVector4 getShapeA() const override { return {mWorldPoint.x, mWorldPoint.y, mWorldPoint.z, mAttenuation}; }

    uCoord* getParent() const;
    void setParent(uCoord* parent);

    VxVector4 mBoundsMin{};
    VxVector4 mBoundsMax{};
    VxVector4 mWorldPoint{};
    VxVector4 mPoint;
    f32 mAttenuation;
    s32 mParentNo = -1;

private:
    UnitLink mParentLink;  // mpParent
    bool mHasParent = false;
};
