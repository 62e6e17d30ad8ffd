/*
 * Drives two look-ats and two rotate limits as one constraint. The target setters copy their value
 * into both look-ats, and the eye setters attach a look-at and a limit to the same joint. move
 * hands down switches, priority and weight and rebuilds the limit ranges; the embedded objects
 * then change the joints in their own apply. setModel has to come before the eye joints, because
 * the embedded look-ats check numbers against their own model pointer.
 */
#include "engine/animation/uCnsLookAtEyeball.h"

#include <initializer_list>

#include "engine/animation/rConstraint.h"
#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(uCnsLookAtEyeball, uConstraint, 0);

namespace {

// An eye limit takes values from 0 to 180 degrees only.
void storeLimit(f32* field, f32 v) {
    // Rejects rather than clamps: 200 leaves the old limit in place, and so does NaN, which fails
    // both comparisons.
    if (v >= 0.0f && v <= 180.0f) *field = v;
}

}  // namespace

// Both eyes look along +Z with +X as up, which makes their mAxisFlags 0x041. Joint number 255
// stands for no target joint.
uCnsLookAtEyeball::uCnsLookAtEyeball() {
    for (uCnsLookAt* l : {&mLookAtL, &mLookAtR}) {
        l->setDir(2);
        l->setUp(0);
        l->setTargetModel(nullptr);
        l->setTargetJointNo(255);
        l->mTargetPos = {0, 0, 0, 0};
    }
}

uCnsLookAtEyeball::~uCnsLookAtEyeball() {
    // Detaches the embedded constraints from the joints while they still exist; they are destroyed
    // after this body ends.
    remove();
    cResource* held = mpResource;
    releaseResource(&held);
}

void uCnsLookAtEyeball::registerProperties(VxPropertyList* list) {
    uConstraint::registerProperties(list);
    list->addAccessorCustom<&uConstraint::getResourceProperty, &uConstraint::setResourceProperty>(this, "mpResouce",
                                                                                                  "resource");
    list->addAccessor<VX_TYPE_U32, &uCnsLookAtEyeball::getLEyeProperty, &uCnsLookAtEyeball::setLEyeProperty>(
        this, "LEyeJoint");
    list->addAccessor<VX_TYPE_U32, &uCnsLookAtEyeball::getREyeProperty, &uCnsLookAtEyeball::setREyeProperty>(
        this, "REyeJoint");
    list->addAccessor<VX_TYPE_CLASSREF, &uCnsLookAtEyeball::getTargetModelProperty, &uCnsLookAtEyeball::setTargetModel>(
        this, "mpTargetModel", VxProperty::ATTR_REFERENCE);
    list->addAccessor<VX_TYPE_S32, &uCnsLookAtEyeball::getTargetJointProperty,
                      &uCnsLookAtEyeball::setTargetJointProperty>(this, "mpTargetJoint");
    list->addMember<VX_TYPE_VECTOR3>(this, "mTargetPos", &mTargetPos);
    list->addAccessor<VX_TYPE_VECTOR3, &uCnsLookAtEyeball::getTargetWorldPos, &uCnsLookAtEyeball::setTargetWorldPos>(
        this, "TargetWPos", VxProperty::ATTR_NOSAVE);
    list->addAccessor<VX_TYPE_F32, &uCnsLookAtEyeball::getLimitInside, &uCnsLookAtEyeball::setLimitInside>(
        this, "LimitInside");
    list->addAccessor<VX_TYPE_F32, &uCnsLookAtEyeball::getLimitOutside, &uCnsLookAtEyeball::setLimitOutside>(
        this, "LimitOutside");
    list->addAccessor<VX_TYPE_F32, &uCnsLookAtEyeball::getLimitUp, &uCnsLookAtEyeball::setLimitUp>(this, "LimitUp");
    list->addAccessor<VX_TYPE_F32, &uCnsLookAtEyeball::getLimitDown, &uCnsLookAtEyeball::setLimitDown>(this,
                                                                                                       "LimitDown");
}

void uCnsLookAtEyeball::setLimitInside(f32 v) { storeLimit(&mLimitInside, v); }
void uCnsLookAtEyeball::setLimitOutside(f32 v) { storeLimit(&mLimitOutside, v); }
void uCnsLookAtEyeball::setLimitUp(f32 v) { storeLimit(&mLimitUp, v); }
void uCnsLookAtEyeball::setLimitDown(f32 v) { storeLimit(&mLimitDown, v); }

void uCnsLookAtEyeball::updateLimits() {
    const f32 w = mBlendWeight;
    // X (up, down) and Y (inside, outside) limits, the eyes mirrored: the
    // Y and Z limits carry the weight twice, as the eyes always had. Z is
    // taken from the full turn each frame, so it never shrinks over frames.
    const f32 w2 = w * w;
    const f32 z = 180.0f * w2;
    // With weight 0.5 and limits up 30, down 20, inside 40, outside 50, the left eye gets X -15 to
    // 10, Y -10 to 12.5 and Z -45 to 45. The right eye gets Y -12.5 to 10.
    mRotLimitL.setRotMin({-mLimitUp * w, -mLimitInside * w2, -z, 0.0f});
    mRotLimitL.setRotMax({mLimitDown * w, mLimitOutside * w2, z, 0.0f});
    mRotLimitR.setRotMin({-mLimitUp * w, -mLimitOutside * w2, -z, 0.0f});
    mRotLimitR.setRotMax({mLimitDown * w, mLimitInside * w2, z, 0.0f});
}

void uCnsLookAtEyeball::move() {
    // Goes through the setter so that both look-ats drop the pointer too; their own move, which
    // would do it, is not run.
    if (mpTargetModel && !mpTargetModel->isActive()) setTargetModel(nullptr);
    if (mpModel && !mpModel->isActive()) {
        // Detach first, then clear the model pointers, here and in the four embedded objects, so
        // none keeps a model that is going away.
        remove();
        mpModel = nullptr;
        for (uConstraint* c : std::initializer_list<uConstraint*>{&mLookAtL, &mLookAtR, &mRotLimitL, &mRotLimitR})
            c->mpModel = nullptr;
    }
    // Only the look-ats take the weight as such. The rotate limits get it through the ranges that
    // updateLimits scales.
    for (uCnsLookAt* l : {&mLookAtL, &mLookAtR}) l->mBlendWeight = l->mBlend = mBlendWeight;
    for (uConstraint* c : std::initializer_list<uConstraint*>{&mLookAtL, &mLookAtR, &mRotLimitL, &mRotLimitR})
        c->setEnable(mEnable);
    for (uConstraint* c : std::initializer_list<uConstraint*>{&mLookAtL, &mLookAtR, &mRotLimitL, &mRotLimitR})
        c->setPriority(mPriority);
    updateLimits();
    // The base step runs last, so a weight it changes reaches the embedded objects on the next
    // move.
    uConstraint::move();
}

bool uCnsLookAtEyeball::setEyeJointNo(u32 n, u32* field, uCnsLookAt* lookAt, uCnsRotateLimit* limit) {
    // Checked before anything is written, so a bad number leaves the field and both embedded
    // objects on their old joint.
    if (!isJointNoValid(getModel(), n)) return false;
    attachJointNo(getModel(), n);
    *field = n;
    // The look-at is attached before the limit, since the limit has to act on the pose the look-at
    // produced.
    lookAt->setJointNo(n);
    limit->setJointNo(n);
    return true;
}

bool uCnsLookAtEyeball::setLEyeJointNo(u32 n) { return setEyeJointNo(n, &mLEyeJointNo, &mLookAtL, &mRotLimitL); }
bool uCnsLookAtEyeball::setREyeJointNo(u32 n) { return setEyeJointNo(n, &mREyeJointNo, &mLookAtR, &mRotLimitR); }

void uCnsLookAtEyeball::update() {
    // Drops the old attachments first; the stored eye numbers survive remove and are used again
    // below if the present model has those joints.
    remove();
    if (isJointNoValid(getModel(), mLEyeJointNo)) {
        attachJointNo(getModel(), mLEyeJointNo);
        mLookAtL.setJointNo(mLEyeJointNo);
        mRotLimitL.setJointNo(mLEyeJointNo);
    }
    if (isJointNoValid(getModel(), mREyeJointNo)) {
        attachJointNo(getModel(), mREyeJointNo);
        mLookAtR.setJointNo(mREyeJointNo);
        mRotLimitR.setJointNo(mREyeJointNo);
    }
    mLookAtL.update();
    mLookAtR.update();
    mRotLimitL.update();
    mRotLimitR.update();
}

// Detaches the owner and all four embedded objects but keeps numbers, target and limits, so update
// can attach again.
void uCnsLookAtEyeball::remove() {
    detachJoint();
    mLookAtL.remove();
    mLookAtR.remove();
    mRotLimitL.remove();
    mRotLimitR.remove();
}

void uCnsLookAtEyeball::setResource(cResource* resource) {
    cResource* held = mpResource;
    const bool taken = takeResource(&held, resource, &rCnsLookAtEyeball::DTI);
    // Copied back even when nothing was taken, because takeResource works on the local pointer.
    mpResource = static_cast<rCnsLookAtEyeball*>(held);
    if (!taken) return;
    const rCnsLookAtEyeball& r = *mpResource;
    setTargetPos(r.mTargetPos);
    // The resource's right-eye number goes to the left eye and its
    // left-eye number to the right eye, as the files are written.
    setLEyeJointNo(r.mREyeJointNo);
    setREyeJointNo(r.mLEyeJointNo);
    // A limit outside 0-180 in the resource leaves the previous limit, just as in the setters.
    storeLimit(&mLimitInside, r.mRotLimitInside);
    storeLimit(&mLimitOutside, r.mRotLimitOutside);
    storeLimit(&mLimitUp, r.mRotLimitUp);
    storeLimit(&mLimitDown, r.mRotLimitDown);
}

cResource* uCnsLookAtEyeball::getResource() const { return mpResource; }

void uCnsLookAtEyeball::setModel(uModel* model) {
    // The embedded objects need the pointer themselves: their setJointNo and update use their own
    // model, not the owner's.
    mLookAtL.setModel(model);
    mLookAtR.setModel(model);
    mRotLimitL.setModel(model);
    mRotLimitR.setModel(model);
    uConstraint::setModel(model);
}

void uCnsLookAtEyeball::setTargetModel(uModel* model) {
    mpTargetModel = model;
    mLookAtL.setTargetModel(model);
    mLookAtR.setTargetModel(model);
}

void uCnsLookAtEyeball::setTargetJointNo(u32 n) {
    // Kept here in 32 bits and in the look-ats in 8. A property value of -1 becomes 0xFFFFFFFF
    // here and 255 there, which look-at's apply takes as no joint.
    mTargetJointNo = n;
    mLookAtL.setTargetJointNo(n);
    mLookAtR.setTargetJointNo(n);
}

void uCnsLookAtEyeball::setTargetPos(const VxVector4& position) {
    mTargetPos = {position.x, position.y, position.z, 0.0f};
    mLookAtL.mTargetPos = mTargetPos;
    mLookAtR.mTargetPos = mTargetPos;
}

VxVector4 uCnsLookAtEyeball::getTargetWorldPos() const {
    // Computed from the owner's fields, so it does not depend on apply having run, unlike the
    // look-ats' mTargetWorldPos.
    return uCnsLookAt::targetToWorld(mpTargetModel, mTargetJointNo, mTargetPos);
}

void uCnsLookAtEyeball::setTargetWorldPos(const VxVector4& p) {
    // Converted with the target model and joint of this moment; changing either later gives the
    // stored numbers a new meaning.
    setTargetPos(uCnsLookAt::worldToTarget(mpTargetModel, mTargetJointNo, p));
}
