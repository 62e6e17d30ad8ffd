#pragma once
// The wind field: a grid of wind velocities over the horizontal XZ plane,
// driven by up to four generators (a band around a plane, or a sphere)
// whose strength follows a logistic map. uWind spreads the velocities as
// damped waves; uShallowWind treats the grid as a shallow fluid whose flow
// is the wind. Grass and other scene objects sample it through getWind.
//
// Moves on the unit move pass; getWind only reads and may be called from
// other passes. No lock.

#include <vector>

#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"

class uWind : public cUnit {
    VX_DTI_DECLARE(uWind)

public:
    static constexpr u32 kGeneratorCount = 4;
    // The most cells a wind allocates; larger sizes leave it without grids.
    static constexpr u64 kMaxCells = 1u << 20;

    class WindGenerator : public VxObject {
        VX_DTI_DECLARE(WindGenerator)

    public:
        void registerProperties(VxPropertyList* list) override;

        // Store the shape value and, when bound to a wind, rebuild the
        // world shapes.
        void setPlaneNormal(const VxVector4& n);
        void setPlaneDist(f32 d);
        void setSpherePos(const VxVector4& p);
        void setSphereRadius(f32 r);
        const VxVector4* getPlaneNormal(VxVector4*) const { return &mLocalPlaneNormal; }
        f32 getPlaneDist() const { return mLocalPlaneDist; }
        const VxVector4* getSpherePos(VxVector4*) const { return &mLocalSpherePos; }
        f32 getSphereRadius() const { return mLocalSphereR; }
        // The world plane and sphere from the wind's base position.
        void updateWorldShapes();

        bool mBeFlag = false;
        u32 mGeneratorType = 0;  // 0 plane band, 1 sphere
        f32 mMaxForce = 1.0f;
        f32 mForceRandomRatio = 0.5f;
        f32 mForceBiasRatio = 0.0f;
        f32 mLogisticCoef = 3.9f;
        u32 mLogisticTime = 16;
        f32 mLogisticVal = 0.01f;
        VxVector4 mLocalPlaneNormal{0.0f, 0.0f, 1.0f, 0.0f};
        f32 mLocalPlaneDist = 0.0f;
        VxVector4 mLocalSpherePos{0.0f, 0.0f, 0.0f, 0.0f};
        f32 mLocalSphereR = 50.0f;

        uWind* mpWind = nullptr;
        u32 mStepCount = 0;
        f32 mForce = 0.0f;
        VxVector4 mWorldPlane{0.0f, 0.0f, 1.0f, 0.0f};  // unit normal, offset d in w
        VxVector4 mWorldSphere{0.0f, 0.0f, 0.0f, 50.0f};  // centre, radius in w
    };

    uWind();
    ~uWind() override;

    void registerProperties(VxPropertyList* list) override;
    void startup() override;
    void move() override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    // One wave step of the field.
    virtual void propagate();
    // Steps the generators' logistic maps and injects their force.
    virtual void stepGenerators();

    // The wind at a world point (w 0); zero outside the grid or before
    // startup.
    VxVector4 getWind(const VxVector4& pos) const;
    // The cell of a world point, or -1 outside the grid box.
    s32 getCellIndex(const VxVector4& pos) const;
    // The centre of a cell.
    VxVector4 getCellCentre(u32 index) const;

    void setBasePos(const VxVector4& p);
    void setGridPitch(f32 pitch);
    void setIteratorX(u32 n);
    void setIteratorZ(u32 n);
    const VxVector4* getBasePos(VxVector4*) const { return &mBasePos; }
    f32 getGridPitch() const { return mGridPitch; }
    u32 getIteratorX() const { return mIteratorX; }
    u32 getIteratorZ() const { return mIteratorZ; }

    u32 getCellCount() const { return mIteratorX * mIteratorZ; }
    // The grid getWind reads (null before startup).
    const VxVector4* getPreviousGrid() const { return mpPrevGrid; }
    VxVector4* getCurrentGrid() { return mpCurGrid; }

    bool mRecoveriable = false;
    f32 mBaseScale = 1.0f;
    f32 mDumpingCoef = 0.98f;
    f32 mUpdateInterval = 2.0f;
    f32 mAccumTime = 0.0f;
    WindGenerator mWindGenerator[kGeneratorCount];
    VxVector4 mBoxMin{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mBoxMax{0.0f, 0.0f, 0.0f, 0.0f};

protected:
    // The box and the generators' world shapes.
    void updateBox();
    void updateGenerators();
    void bindGenerators();
    // Adds each enabled generator's force into the grid (logistic steps).
    void injectGenerators(VxVector4* grid);
    // Fresh cleared grids for the current size; false (and no grids) when
    // the size is beyond what a wind may allocate.
    bool allocateCellGrids();

    f32 mGridPitch = 10.0f;
    u32 mIteratorX = 40;
    u32 mIteratorZ = 40;
    VxVector4 mBasePos{0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<VxVector4> mGrid[3];
    VxVector4* mpPrevGrid = nullptr;
    VxVector4* mpCurGrid = nullptr;
    VxVector4* mpNextGrid = nullptr;
};

// The shallow-fluid wind: the generators raise the fluid column, and the
// flow velocity of the fluid is the wind.
class uShallowWind : public uWind {
    VX_DTI_DECLARE(uShallowWind)

public:
    uShallowWind();
    ~uShallowWind() override;

    void startup() override;
    void propagate() override;
    void stepGenerators() override;

    f32 mTimeStep = 0.016f;
    f32 mGravity = -9.8f;
    f32 mCellScale = 1.0f;
    f32 mFlowOffsetX = 0.0f;
    f32 mFlowOffsetZ = 0.0f;
    f32 mRefSurface = 0.0f;
    // Per cell: surface, ground, depth, staggered velocities, scratch.
    std::vector<f32> mEta, mGround, mDepth, mU, mV, mTmpH, mTmpU, mTmpV;

private:
    // Semi-Lagrangian advection of one field into dst (interior cells).
    void advect(std::vector<f32>& src, std::vector<f32>& dst, u32 which);
    f32 sample(const std::vector<f32>& f, f32 x, f32 z) const;
};
