#pragma once
// Wind units as the scene system sees them: a priority, a tree record for
// the point and line winds and the box they reach. The kinds' own fields
// and parameter writing come with the wind units. Frame thread only.

#include "engine/math/VxShape.h"
#include "engine/scene/SceneTreeRecord.h"
#include "engine/scene/uGrassEffect.h"

class uGrassWind : public uGrassEffect {
    VX_DTI_DECLARE(uGrassWind)

public:
    // Registers with the scene system; leaves its tree and list when gone.
    uGrassWind();
    ~uGrassWind() override;

    // Kind 7 (8 for the directional wind); value 255 minus the low byte of
    // the priority.
    void getSortKey(u32* sortClass, u32* sortValue) override;
    // The record of a wind that can be in the wind tree, else null.
    virtual SceneTreeRecord* getSceneTreeRecord() { return nullptr; }
    // The box the wind reaches; false when it has none.
    virtual bool getWindBounds(VxAABB* box);

    // The wind's type word: 1 directional, 2 point, 4 line, 0 global.
    virtual u32 getWindType() const { return 0; }
    // The two shape vectors the wind shaders read: the direction of a
    // directional wind; position and radius of a point wind; the first end
    // with the width, then the second end with the length, of a line wind;
    // zero otherwise.
    virtual VxVector4 getShapeVector0() const { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    virtual VxVector4 getShapeVector1() const { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    u32 Priority = 0;
    f32 mAmplification = 1.0f;
    f32 mFrequency = 1.0f;
    f32 mElapsedPhase = 0.0f;
    u32 mWindGroup = 1;
    // Handed out by the winds that can be in the wind tree; every wind
    // keeps its registration number here.
    SceneTreeRecord mTreeRecord;
};

class uGrassWindPoint : public uGrassWind {
    VX_DTI_DECLARE(uGrassWindPoint)

public:
    ~uGrassWindPoint() override;
    u32 getWindType() const override { return 2; }
    SceneTreeRecord* getSceneTreeRecord() override { return &mTreeRecord; }
    bool getWindBounds(VxAABB* box) override;
    VxVector4 getShapeVector0() const override { return {mPos.x, mPos.y, mPos.z, mRadius}; }

    VxVector4 mPos = {0.0f, 0.0f, 0.0f, 1.0f};
    f32 mRadius = 1.0f;
};

class uGrassWindLine : public uGrassWind {
    VX_DTI_DECLARE(uGrassWindLine)

public:
    ~uGrassWindLine() override;
    u32 getWindType() const override { return 4; }
    SceneTreeRecord* getSceneTreeRecord() override { return &mTreeRecord; }
    bool getWindBounds(VxAABB* box) override;
    VxVector4 getShapeVector0() const override { return {mStart.x, mStart.y, mStart.z, mRadius}; }
    VxVector4 getShapeVector1() const override;

    VxVector4 mStart = {0.0f, 0.0f, 0.0f, 1.0f};
    VxVector4 mEnd = {0.0f, 0.0f, 0.0f, 1.0f};
    f32 mRadius = 1.0f;
};

// Blows everywhere: never in the wind tree.
class uGrassWindGlobal : public uGrassWind {
    VX_DTI_DECLARE(uGrassWindGlobal)
};

class uGrassWindDirection : public uGrassWind {
    VX_DTI_DECLARE(uGrassWindDirection)

public:
    void getSortKey(u32* sortClass, u32* sortValue) override;
    u32 getWindType() const override { return 1; }
    VxVector4 getShapeVector0() const override { return mDir; }

    VxVector4 mDir = {1.0f, 0.0f, 0.0f, 0.0f};
};
