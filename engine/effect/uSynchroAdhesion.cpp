/*
 * Ties an adhesion unit to the effect unit it follows: the setters fill the link, and each second
 * pass applies it to the unit, or kills the unit once its source is gone.
 */
#include "engine/effect/uSynchroAdhesion.h"

#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"

// Hidden: made by the adhesion generator, never by name from data.
VX_DTI_DEFINE(uSynchroAdhesion, uAdhesion, 2);

uSynchroAdhesion::uSynchroAdhesion(uEffect* owner, bool budgeted) {
    mSynchro.mSource = owner;
    if (budgeted) {
        if (sEffect* fx = sEffect::getInstance()) {
            fx->incAdhesionCount();
            // Set only once the count is raised, so a unit made without an effect system never
            // lowers it on deletion.
            mBudgeted = true;
        }
    }
}

uSynchroAdhesion::~uSynchroAdhesion() {
    if (!mBudgeted) return;
    if (sEffect* fx = sEffect::getInstance()) fx->decAdhesionCount();
}

void uSynchroAdhesion::movePassB() {
    if (!mSynchro.isSourceAlive()) {
        kill();
        return;
    }
    mSynchro.apply(this);
}

void uSynchroAdhesion::copyDrawFlags(const uEffect* owner) {
    if (owner) mSynchro.mViewWord = static_cast<u16>(owner->getUnitGroup());
}

void uSynchroAdhesion::copyViewMask(const uEffect* owner) {
    if (owner) mSynchro.mViewportMask = static_cast<u16>(owner->getViewMask());
}

void uSynchroAdhesion::setGroup(bool on, f32 distance, const VxVector4& position) {
    mSynchro.mDistanceCulling = on ? 1u : 0u;
    // Kept squared: a distance of 20 is stored as 400.
    mSynchro.mCullDistanceSq = on ? distance * distance : 0.0f;
    mSynchro.mPosition = on ? position : VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
}
