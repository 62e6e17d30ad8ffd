#pragma once
// Grass wind units: where and how the wind blows. Four kinds: a direction
// wind (a plane wave travelling along a direction everywhere), a point wind
// (a radial wave around a point, fading out at a radius), a line wind (a
// radial wave around a segment whose radius changes from tail to head) and
// a global wind (which relays an environment wind field, uWind).
//
// Every wave oscillates between 0 and twice the amplitude A as
// sin(f x distance + phi) + 1, the distance measured along the direction or
// away from the point or segment; the phase phi advances with time, so the
// wave travels. The scene keeps every wind in its entry list (the point and
// line winds also in its wind tree) and gathers those that reach a box:
// either for physics, which asks each for its force, direction or shape,
// or into a draw's wind constants (amplitude, frequency, phase and the two
// shape vectors), where the shader evaluates the same wave as getForceAt.
//
// move and movePassB run on the unit passes (possibly on job workers); the
// query operations only read the unit.

#include "engine/math/VxShape.h"
#include "engine/math/VxVector.h"
#include "engine/render/scene/SceneTreeRecord.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/uGrassEffect.h"

class uCoord;
class uWind;

class uGrassWind : public uGrassEffect {
    VX_DTI_DECLARE(uGrassWind)

public:
    // Kind bits of mWindKind.
    static constexpr u32 KIND_GLOBAL = 0;
    static constexpr u32 KIND_DIRECTION = 1;
    static constexpr u32 KIND_POINT = 2;
    static constexpr u32 KIND_LINE = 4;

    // Keeps a direction or point wind from blowing with a regular rhythm:
    // from time to time it draws target phase speeds (from two logistic
    // maps or from the shared random generator), eases two current speeds
    // towards them and advances three phases, which with a fixed
    // coefficient pattern give a swing vector for any point. Lives inside
    // its wind.
    class cSwingParameters : public VxObject {
        VX_DTI_DECLARE(cSwingParameters)

    public:
        cSwingParameters();
        void registerProperties(VxPropertyList* list) override;

        // One frame: a is the owner's frequency, b its phase speed.
        virtual void update(f32 a, f32 b);
        // The swing at a point with a time offset (w 0).
        virtual VxVector4 swingAt(const VxVector4& p, f32 t) const;
        // Draws new targets once the interval has passed.
        virtual void updateNoise();

        // Rows 0-2: the owner's frequency times the coefficient pattern;
        // row 3: the three phases.
        VxMatrix mPhaseMatrix;
        bool mUseLogistic = false;
        bool mUseInterpolateSpeed = true;
        f32 mInterpolateSpeed = 1.0f;
        f32 mLogisticValue1 = 0.49f;
        f32 mLogisticRate1 = 3.96f;
        f32 mLogisticValue2 = 0.01f;
        f32 mLogisticRate2 = 3.96f;
        f32 mUpdateInterval = 1.0f;
        f32 mModelAmp = 0.1f;
        f32 mModelPhaseCoeff = 1.0f;
        f32 mNoiseTimer = 1.0f;  // seconds since the last draw; the first update draws
        f32 mPhaseX = 0.0f;
        f32 mPhaseY = 0.0f;
        f32 mPhaseZ = 0.0f;
        f32 mCurrentPhaseSpeed = 0.0f;
        f32 mCurrentPhaseSpeed2 = 0.0f;
        f32 mBasePhaseSpeed = 0.5f;
        f32 mBasePhaseSpeed2 = 0.5f;
        f32 mPhaseSpeed = 0.0f;
        f32 mPhaseSpeed2 = 0.0f;
        f32 mNoiseRate = 0.5f;
        f32 mNoiseRate2 = 0.5f;
        f32 mBias = 0.0f;
    };

    // Priority 127, the wave defaults; joins the scene's entry list.
    uGrassWind();
    // Leaves the scene's tree and entry list.
    ~uGrassWind() override;

    void registerProperties(VxPropertyList* list) override;
    // Category 7 (8 for the direction wind); order 255 minus the low byte of
    // the priority.
    void getSortKey(u32* sortClass, u32* sortValue) override;

    // The box the wind reaches; false (box untouched) when it has none.
    virtual bool getBounds(VxAABB* box);
    // The two shape vectors that the scene copies into shader constants.
    virtual VxVector4 getShapeA() const { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    virtual VxVector4 getShapeB() const { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    // The wind's direction at a point (w 0).
    virtual VxVector4 getDirectionAt(const VxVector4& point) const;
    // The swing at a point; a null time offset counts as 0.
    virtual VxVector4 getSwingAt(const VxVector4& point, const f32* timeOffset) const;
    // The wind vector at a point (w 0).
    virtual VxVector4 getForceAt(const VxVector4& point) const;
    // The scene's record of a wind that can be in the wind tree, else null.
    virtual SceneTreeRecord* getSceneProxy() { return nullptr; }

    u32 getWindType() const { return mWindKind; }

    u32 mWindKind = KIND_GLOBAL;
    f32 mAmplification = 100.0f;
    f32 mFrequency = 1.0f;
    f32 mPhase = 1.0f;
    f32 mElapsedPhase = 0.0f;
    u32 mWindGroup = 1;
    // The scene's proxy; every wind keeps its registration number here.
    SceneTreeRecord mTreeRecord;

protected:
    // The frame's length in seconds: the unit's delta over the main
    // system's frame rate.
    f32 stepSeconds() const;
    // The phase wrapped into (-2 pi, 2 pi), keeping its sign.
    static f32 wrapPhase(f32 phase);
    // The radial wave of the point and line winds.
    VxVector4 radialForce(const VxVector4& offset, f32 radius) const;
};

class uGrassWindDirection : public uGrassWind {
    VX_DTI_DECLARE(uGrassWindDirection)

public:
    uGrassWindDirection() : uGrassWindDirection(VxVector4{0.0f, 0.0f, 1.0f, 0.0f}) {}
    explicit uGrassWindDirection(const VxVector4& direction);

    void registerProperties(VxPropertyList* list) override;
    // Swing update, phase advance, animation.
    void move() override;
    // Shifts the phase so that the wave stays fixed in the world.
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    void getSortKey(u32* sortClass, u32* sortValue) override;
    // A box of +-10000.
    bool getBounds(VxAABB* box) override;
    VxVector4 getShapeA() const override { return {mDirection.x, mDirection.y, mDirection.z, 0.0f}; }
    VxVector4 getDirectionAt(const VxVector4& point) const override;
    VxVector4 getSwingAt(const VxVector4& point, const f32* timeOffset) const override;
    VxVector4 getForceAt(const VxVector4& point) const override;

    // Travel direction; its length scales the force and the frequency.
    VxVector4 mDirection;
    cSwingParameters mParam;

private:
    struct Float3 {
        f32 x, y, z;
    };
    const Float3* getDirectionProperty(Float3* scratch) const;
    void setDirectionProperty(const Float3& direction);
};

class uGrassWindGlobal : public uGrassWind {
    VX_DTI_DECLARE(uGrassWindGlobal)

public:
    uGrassWindGlobal();

    void registerProperties(VxPropertyList* list) override;
    // Drops a wind field that is no longer new or active; the phase does
    // not advance and no animation plays.
    void move() override;
    // The force, normalised.
    VxVector4 getDirectionAt(const VxVector4& point) const override;
    // The wind field's wind at the point; zero without one.
    VxVector4 getForceAt(const VxVector4& point) const override;

    uWind* getWind() const;
    void setWind(uWind* wind);

    // Stored and listed only.
    f32 mStiffness = 1.0f;
    f32 mDamper = 0.5f;
    f32 mPhaseCoefficient = 2.0f;
    f32 mPhaseAttenuation = 0.4f;

private:
    UnitLink mWindLink;  // mpWind
};

class uGrassWindLine : public uGrassWind {
    VX_DTI_DECLARE(uGrassWindLine)

public:
    uGrassWindLine() : uGrassWindLine(VxVector4{}, VxVector4{}, 100.0f) {}
    uGrassWindLine(const VxVector4& tail, const VxVector4& head, f32 attenuation);
    ~uGrassWindLine() override;

    void registerProperties(VxPropertyList* list) override;
    // Phase advance, animation.
    void move() override;
    // Follows the parent's joints and keeps the bounds; kills the wind when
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
    VxVector4 getForceAt(const VxVector4& point) const override;
    SceneTreeRecord* getSceneProxy() override { return &mTreeRecord; }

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

class uGrassWindPoint : public uGrassWind {
    VX_DTI_DECLARE(uGrassWindPoint)

public:
    uGrassWindPoint() : uGrassWindPoint(VxVector4{}, 100.0f) {}
    uGrassWindPoint(const VxVector4& point, f32 attenuation);
    ~uGrassWindPoint() override;

    void registerProperties(VxPropertyList* list) override;
    // Swing update, phase advance, animation.
    void move() override;
    // Follows the parent's joint and keeps the bounds; kills the wind when
    // its parent is gone.
    void movePassB() override;
    bool getBoundingSphere(VxVector4* sphere) override;
    // Moves the point unless parented.
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    bool getBounds(VxAABB* box) override;
    // (centre, radius).
    VxVector4 getShapeA() const override { return {mWorldPoint.x, mWorldPoint.y, mWorldPoint.z, mAttenuation}; }
    // The unit vector from the centre.
    VxVector4 getDirectionAt(const VxVector4& point) const override;
    // The swing weighted by 1 - distance / radius (clamped).
    VxVector4 getSwingAt(const VxVector4& point, const f32* timeOffset) const override;
    VxVector4 getForceAt(const VxVector4& point) const override;
    SceneTreeRecord* getSceneProxy() override { return &mTreeRecord; }

    uCoord* getParent() const;
    void setParent(uCoord* parent);

    VxVector4 mBoundsMin{};
    VxVector4 mBoundsMax{};
    VxVector4 mWorldPoint{};
    VxVector4 mPoint;
    f32 mAttenuation;
    s32 mParentNo = -1;
    cSwingParameters mParam;

private:
    UnitLink mParentLink;  // mpParent
    bool mHasParent = false;
};
