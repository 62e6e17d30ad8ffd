// The soft-body model.
#include "engine/animation/uSoftBody.h"

#include "engine/animation/uSimSoftBody.h"
#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(uSoftBody, uModel, 0);

void uSoftBody::registerProperties(VxPropertyList* list) {
    // The reference goes through the setter rather than straight to the field, so a unit assigned
    // as a property also replaces the old one and gets this model as its target.
    list->addAccessor<VX_TYPE_CLASSREF, &uSoftBody::getSimSoftBody, &uSoftBody::setSimSoftBody>(this, "mpSimSoftBody",
                                                                                                0x10);
    list->addMember<VX_TYPE_BOOL>(this, "mColTest", &mColTest);
    list->addMember<VX_TYPE_F32>(this, "mMaxForce", &mMaxForce);
    list->addMember<VX_TYPE_BOOL>(this, "mColMode", &mColMode);
    list->addMember<VX_TYPE_VECTOR3>(this, "mBlowSpPos", &mBlowSpPos);
    list->addMember<VX_TYPE_F32>(this, "mBlowSpRad", &mBlowSpRad);
    uModel::registerProperties(list);
}

void uSoftBody::setSimSoftBody(uSimSoftBody* unit) {
    // Assigning the unit already held must stop here: the delete below would destroy it and leave
    // mpSimSoftBody dangling. A null unit passes and just drops the old one.
    if (unit == mpSimSoftBody) return;
    delete mpSimSoftBody;
    mpSimSoftBody = unit;
    if (unit) unit->setTarget(this);
}

void uSoftBody::move() {
    uModel::move();
    if (uSimSoftBody* s = mpSimSoftBody) {
        // Settings are copied on each move, so values changed directly on the unit last only until
        // then. The fourth component is forced to zero.
        s->mBlowSpPos = {mBlowSpPos.x, mBlowSpPos.y, mBlowSpPos.z, 0.0f};
        s->mBlowSpRad = mBlowSpRad;
        s->mColMode = mColMode;
        s->mColTest = mColTest;
        s->mMaxForce = mMaxForce;
    }
}

void uSoftBody::draw(cDraw* context) {
    if (mpSimSoftBody)
        mpSimSoftBody->drawDeformedModel(context);
    else
        uModel::draw(context);
}
