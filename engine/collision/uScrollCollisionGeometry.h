#pragma once
// Scroll-collision unit: a collision box in the world, a scroll filter (its
// group index picks the registry trees) and a move matrix. It registers with
// the collision system at start-up and asks for removal when killed; the
// system runs its collision update once a frame. Frame thread only.
//
// The unit's shapes are given here by one local box; its world box is that
// box carried by the current move matrix.

#include "engine/collision/cScrCollisionMoveMatrix.h"
#include "engine/collision/sCollisionSbcObject.h"
#include "engine/collision/uScrollCollision.h"
#include "engine/math/VxShape.h"

class uScrollCollisionGeometry : public uScrollCollision {
    VX_DTI_DECLARE(uScrollCollisionGeometry)

public:
    uScrollCollisionGeometry();

    // Registers with the running collision system.
    void startup() override;
    // Asks for removal, then dies.
    void kill() override;

    // The world box from the local box and the current matrix.
    virtual void refreshBounds();
    // New or active units: applies a reserved matrix and, when the unit
    // moved or always updates, refreshes its box and refiles it.
    virtual void updateCollision();
    // The matrix for the next updateCollision; reset places the unit
    // without a sweep.
    void reserveMatrix(const VxMatrix& matrix, bool reset);

    bool isMoving() const { return mMoveMatrix.mValid && !mMoveMatrix.mStill; }

    VxAABB mCollisionBox{};
    VxAABB mLocalBox{};
    nCollision::cScrCommonFilter mFilter;
    nCollision::cScrCollisionMoveMatrix mMoveMatrix;
    VxMatrix mReserveMatrix{};
    bool mFlgReserveMatrixSet = false;
    bool mFlgReserveResetSet = false;
    bool mFlgUpdateOnce = false;
    bool mFlgAlwayUpdate = false;
    // The registry this unit is filed in and its record there.
    sCollision::SbcObject* mpRegistry = nullptr;
    sCollision::SbcObject::cRegisterInfo* mpRegisterInfo = nullptr;
};
