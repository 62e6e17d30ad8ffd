#pragma once
// An animated model whose mesh a soft-body simulation unit deforms: the
// model holds the unit, makes itself the unit's target when the unit is
// assigned, hands the unit its collision and blow settings every move step
// and draws through the unit. Without a unit it is a plain uModel.
// Threads: as uModel (move on its move line, draw in the draw pass).

#include "engine/model/uModel.h"

class uSimSoftBody;

class uSoftBody : public uModel {
    VX_DTI_DECLARE(uSoftBody)

public:
    uSoftBody() = default;
    ~uSoftBody() override = default;
    uSoftBody(const uSoftBody&) = delete;
    uSoftBody& operator=(const uSoftBody&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void draw(cDraw* context) override;

    uSimSoftBody* getSimSoftBody() const { return mpSimSoftBody; }
    // Replaces the held unit (the old one is destroyed) and attaches this
    // model to the new one.
    void setSimSoftBody(uSimSoftBody* unit);

    uSimSoftBody* mpSimSoftBody = nullptr;
    VxVector4 mBlowSpPos{0.0f, 0.0f, 0.0f, 0.0f};
    f32 mBlowSpRad = 100.0f;
    bool mColMode = false;
    bool mColTest = false;
    f32 mMaxForce = 100.0f;
};
