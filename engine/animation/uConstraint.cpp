/*
 * Hooks prioritised corrections onto a model's joints and supplies the matrix helpers they share.
 * The joint record knows only the hook of the first constraint; the others hang behind it through
 * mpPrevCns and mpNextCns, so a change of the first member must also change the joint record.
 * Attaching appends to the list and then sorts it, detaching unlinks and passes the joint to the
 * next hook, and the hook forwards the model's calls along the list. move steps the blend weight
 * and lets go of an inactive model. Matrices use row vectors: a local matrix stands left of its
 * parent's world matrix, and row 3 holds the position.
 */
#include "engine/animation/uConstraint.h"

#include <cmath>

#include "engine/animation/rConstraint.h"
#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"
#include "engine/model/rModel.h"

VX_DTI_DEFINE(uConstraint, cUnit, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE_NAMED(uConstraint::cConstraint, "uConstraint::cConstraint", uModel::Constraint, 0);

VxMatrix cnsInverse(const VxMatrix& m) {
    VxMatrix inv;
    vxInverseOrIdentity(m, &inv);
    return inv;
}

// Multiplies the rows instead of setting their length, so rows 0 to 2 of m must be unit length on
// entry. With row 0 of ref (2,0,0,0) and row 0 of m (0,1,0,0) the result is (0,2,0,0). Row 3, the
// position, is left alone.
void cnsKeepRowLengths(VxMatrix* m, const VxMatrix& ref) {
    for (int r = 0; r < 3; ++r) {
        const f32 len = vxLength4(vxRow(ref, r));
        vxSetRow(*m, r, vxScale(vxRow(*m, r), len));
    }
}

// ---- The hook ----

void uConstraint::cConstraint::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpParent", &mpParent, VxProperty::ATTR_NOSAVE);
}

void uConstraint::cConstraint::applyConstraints(uModel::Joint* joint, uModel* model) {
    // mEnable and mBlendWeight are not looked at here, so honouring them is up to each apply. The
    // next link is read after apply returns; a constraint that detaches itself inside apply has
    // null links by then and ends the walk.
    for (uConstraint* c = mpParent; c; c = c->mpNextCns) c->apply(joint, model);
}

bool uConstraint::cConstraint::hasDepend() const { return mpParent && mpParent->hasDepend(); }

u32 uConstraint::cConstraint::getDependJointNum() const { return mpParent ? mpParent->getDependJointNum() : 0; }

uModel::Joint* uConstraint::cConstraint::getDependJoint(u32 index) const {
    return mpParent ? mpParent->getDependJoint(index) : nullptr;
}

uConstraint::cConstraint* uConstraint::cConstraint::getNext() const {
    return mpParent && mpParent->mpNextCns ? &mpParent->mpNextCns->mJointHook : nullptr;
}

uConstraint::cConstraint* uConstraint::cConstraint::getPrev() const {
    return mpParent && mpParent->mpPrevCns ? &mpParent->mpPrevCns->mJointHook : nullptr;
}

// A constraint with nothing behind it reports 0 and not 1; its joints are then reported through
// its own target calls. Otherwise the owner counts too: in a list of three the first hook answers
// 3, the second 2 and the last 0.
u32 uConstraint::cConstraint::getSubConstraintNum() const {
    if (!mpParent || !mpParent->mpNextCns) return 0;
    u32 n = 0;
    for (const uConstraint* c = mpParent; c && n < kMaxJointConstraints; c = c->mpNextCns) ++n;
    return n;
}

const uModel::Constraint* uConstraint::cConstraint::getSubConstraint(u32 index) const {
    const uConstraint* c = mpParent;
    // Index 0 is the owner's own hook, matching a count that includes the owner. An index past the
    // end gives null.
    for (u32 i = 0; c && i < index; ++i) c = c->mpNextCns;
    return c ? &c->mJointHook : nullptr;
}

// ---- uConstraint ----

uConstraint::uConstraint() = default;

uConstraint::~uConstraint() {
    // detachJoint is called directly because the virtual remove would reach only the empty base
    // version from this destructor.
    if (mpModel) detachJoint();
}

void uConstraint::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    constexpr u32 kLink = VxProperty::ATTR_NOSAVE | VxProperty::ATTR_REFERENCE;
    // Priority and model go through accessors, not plain members, because setting them has
    // effects: the first re-sorts the joint's list, the second leaves the old joint and runs
    // update.
    list->addAccessor<VX_TYPE_U32, &uConstraint::getPriorityProperty, &uConstraint::setPriorityProperty>(this, "Pri");
    list->addMember<VX_TYPE_U32>(this, "mID", &mID);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpPrevCns", &mpPrevCns, kLink);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpNextCns", &mpNextCns, kLink);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpParentJnt", &mpParentJnt, kLink);
    list->addEvent<&uConstraint::updateEvent>(this, "update");
    list->addEvent<&uConstraint::removeEvent>(this, "remove");
    list->addMember<VX_TYPE_BOOL>(this, "mEnable", &mEnable);
    list->addMember<VX_TYPE_F32>(this, "mBlend", &mBlend);
    list->addMember<VX_TYPE_F32>(this, "mBlendSpeed", &mBlendSpeed);
    list->addMember<VX_TYPE_F32>(this, "mBlendWeight", &mBlendWeight);
    list->addAccessor<VX_TYPE_CLASSREF, &uConstraint::getModel, &uConstraint::bindModel>(this, "mpModel",
                                                                                         VxProperty::ATTR_REFERENCE);
}

void uConstraint::startup() { mDrawMode = 1; }

void uConstraint::move() {
    if (mpModel && !mpModel->isActive()) {
        // remove comes before the pointer is cleared, so a derived remove still sees the model it
        // is leaving. setModel keeps the same order.
        remove();
        mpModel = nullptr;
    }
    if (mBlendImmediate) {
        mBlendWeight = mBlend;
        return;
    }
    // The step follows the model's own delta time, so the blend slows and stops with the model;
    // the main unit's time serves when no model is bound, and 1 when neither exists.
    f32 dt = 1.0f;
    if (mpModel)
        dt = mpModel->mDeltaTime;
    else if (const sMain* main = sMain::getInstance())
        dt = main->mDeltaTime;
    // Moves the weight towards mBlend at mBlendSpeed per unit of time and stops exactly on it. At
    // the default speed 0.02 and a delta of 1, going from 0 to 1 takes about 50 updates.
    if (mBlend > mBlendWeight) {
        mBlendWeight += mBlendSpeed * dt;
        if (!(mBlendWeight < mBlend)) mBlendWeight = mBlend;
    } else if (mBlend < mBlendWeight) {
        mBlendWeight -= mBlendSpeed * dt;
        if (!(mBlendWeight > mBlend)) mBlendWeight = mBlend;
    }
}

void uConstraint::kill() {
    if (getFix()) return;
    cUnit::kill();
    remove();
}

void uConstraint::setPriority(u32 priority) {
    mPriority = priority;
    sortByPriority();
}

void uConstraint::setResource(cResource* resource) {
    if (!resource || !resource->isKindOf(&rConstraint::DTI)) return;
    const auto* r = static_cast<const rConstraint*>(resource);
    // Written straight to the field, without a sort. The new priority takes effect in the list at
    // the next setPriority, which attachJoint calls when it joins an occupied joint.
    mPriority = r->mPri;
    mID = r->mCnsID;
}

void uConstraint::setModel(uModel* model) {
    if (mpModel) remove();
    mpModel = model;
}

void uConstraint::bindModel(uModel* model) {
    setModel(model);
    update();
}

void uConstraint::setJoints(uModel::Joint* const*, u32) {}

void uConstraint::releaseResource(cResource** held) {
    if (*held) (*held)->release();
    *held = nullptr;
}

// A false result does not mean that nothing changed: null also returns false after dropping the
// held resource. Callers that need to know must look at *held.
bool uConstraint::takeResource(cResource** held, cResource* resource, const VxDTI* kind) {
    if (!resource) {
        releaseResource(held);
        return false;
    }
    if (!resource->isKindOf(kind) || resource == *held) return false;
    // The new reference is taken before the old one is given up, so a refused addRef leaves the
    // held resource in place.
    if (!resource->addRef()) return false;
    releaseResource(held);
    *held = resource;
    // The qualified name skips virtual dispatch. A derived setResource that is itself built on
    // takeResource would otherwise be entered again.
    uConstraint::setResource(resource);
    return true;
}

// ---- The joint list ----

bool uConstraint::detachJoint() {
    if (!mpParentJnt) return false;
    if (mpPrevCns) {
        mpPrevCns->mpNextCns = mpNextCns;
        if (mpNextCns) mpNextCns->mpPrevCns = mpPrevCns;
    } else if (mpNextCns) {
        mpNextCns->mpPrevCns = nullptr;
        // The leaving constraint was first, so the joint record points at its hook and must be
        // moved on to the next one; otherwise the model would keep calling a constraint that is no
        // longer in the list.
        mpParentJnt->setConstraint(&mpNextCns->mJointHook);
    } else {
        mpParentJnt->setConstraint(nullptr);
    }
    mCnsIndex = -1;
    mpParentJnt = nullptr;
    mpNextCns = mpPrevCns = nullptr;
    return true;
}

bool uConstraint::attachJoint(uModel::Joint* joint) {
    // Leaves the present joint before anything is checked, so a false return, for instance for a
    // null joint, leaves the constraint unattached.
    detachJoint();
    if (!joint) return false;
    auto* hook = dynamic_cast<cConstraint*>(joint->mpConstraint);
    if (hook && hook->mpParent) {
        uConstraint* last = nullptr;
        s32 index = 0;
        // Finds the tail and renumbers on the way. The hook's mpParent was tested above, so the
        // loop body runs at least once and last is set when it ends.
        for (uConstraint* c = hook->mpParent; c; c = c->mpNextCns) {
            if (c == this) return false;
            c->mCnsIndex = index++;
            last = c;
        }
        last->mpNextCns = this;
        mpPrevCns = last;
        mCnsIndex = index;
        mpParentJnt = joint;
        // The constraint was appended at the tail whatever its priority; this sorts it into place.
        // Joining a list with priorities 10 and 20 at priority 5, it starts at index 2, ends at
        // index 0, and the joint record is switched to its hook.
        setPriority(mPriority);
        return true;
    }
    joint->setConstraint(&mJointHook);
    mpParentJnt = joint;
    mCnsIndex = 0;
    return true;
}

bool uConstraint::attachJointNo(uModel* model, u32 jointNo) {
    detachJoint();
    if (!model || jointNo > 255) return false;
    uModel::Joint* joint = model->findJoint(jointNo);
    if (!joint) return false;
    return attachJoint(joint);
}

void uConstraint::sortByPriority() {
    if (!mpParentJnt) return;
    uConstraint* first = this;
    // Any member may start the sort, so it first walks back to the head. The guard bounds the walk
    // to the size of the array below.
    for (u32 guard = 0; first->mpPrevCns && guard < kMaxJointConstraints; ++guard) first = first->mpPrevCns;
    uConstraint* list[kMaxJointConstraints];
    u32 n = 0;
    for (uConstraint* c = first; c && n < kMaxJointConstraints; c = c->mpNextCns) list[n++] = c;
    if (n < 2) return;
    // The links are cleared and rebuilt from the sorted array, which is simpler than swapping
    // neighbours in a doubly linked list.
    for (u32 i = 0; i < n; ++i) {
        list[i]->mpPrevCns = list[i]->mpNextCns = nullptr;
        list[i]->mCnsIndex = -1;
    }
    for (u32 i = 0; i + 1 < n; ++i)
        for (u32 j = i + 1; j < n; ++j)
            if (list[i]->mPriority > list[j]->mPriority) {
                uConstraint* t = list[i];
                list[i] = list[j];
                list[j] = t;
            }
    for (u32 i = 0; i < n; ++i) {
        list[i]->mpPrevCns = i > 0 ? list[i - 1] : nullptr;
        list[i]->mpNextCns = i + 1 < n ? list[i + 1] : nullptr;
        list[i]->mCnsIndex = static_cast<s32>(i);
    }
    // Set even if the head did not change, since the sort does not track which member was first
    // before.
    mpParentJnt->setConstraint(&list[0]->mJointHook);
}

bool uConstraint::isJointNoValid(const uModel* model, u32 jointNo) {
    if (jointNo > 255) return false;
    if (!model) return true;
    return model->findJoint(jointNo) != nullptr;
}

// ---- Shared matrix operations ----

const VxMatrix& uConstraint::parentWorld(uModel::Joint* joint, uModel* model) {
    if (uModel::Joint* parent = joint->getParentJoint()) return parent->mWorld;
    return *model->getWorldMatrix(-1);
}

VxMatrix* uConstraint::getBaseLocalMatrix(VxMatrix* out, const uModel* model, u32 jointNo) {
    *out = vxIdentity();
    const rModel* resource = model ? model->getModel() : nullptr;
    if (!resource || !resource->getBindMatrices()) return out;
    const uModel::Joint* joint = model->findJoint(jointNo & 0xFFu);
    if (!joint) return out;
    // The model keeps its base pose as world matrices: the local one is the
    // joint's under the inverse of its parent's.
    const u32 index = static_cast<u32>(joint - model->getJoints());
    // The bind matrices are indexed by the joint's position in the model's array, not by its joint
    // number, hence the pointer difference above. mParent is such a position too.
    const VxMatrix* bind = resource->getBindMatrices();
    *out = bind[index];
    // A parent index outside the array marks a root joint, whose world base pose already is its
    // local one.
    if (joint->mParent < model->getJointNum()) *out = vxMul(*out, cnsInverse(bind[joint->mParent]));
    return out;
}

VxMatrix* uConstraint::getBaseWorldMatrix(VxMatrix* out, uModel* model, u32 jointNo) const {
    *out = vxIdentity();
    if (!model || !mpModel) return out;
    VxMatrix local;
    getBaseLocalMatrix(&local, model, jointNo);
    uModel::Joint* joint = mpModel->findJoint(jointNo & 0xFFu);
    if (!joint) return out;
    const uModel::Joint* parent = joint->mParent < model->getJointNum() ? model->getJoint(joint->mParent) : nullptr;
    *out = vxMul(local, parent ? parent->mWorld : *model->getWorldMatrix(-1));
    return out;
}

namespace {

// With guard a vector shorter than kVxEpsilon is returned as it is; without it the vector is
// normalised at any length above 0.
VxVector4 scaled(const VxVector4& v, bool guard) {
    const f32 len = vxLength3(v);
    if (guard && len < kVxEpsilon) return v;
    if (!(len > 0.0f)) return {0, 0, 0, 0};  // never a division by zero
    return vxScale(v, 1.0f / len);
}

// Builds the frame: rows (p, s, t) are the axis indices of the primary,
// secondary and third axes; c the third axis before normalising, s the
// secondary as the cross product of the other two in cyclic order.
void buildFrame(VxMatrix* out, int p, int s, int t, const VxVector4& primary, const VxVector4& c, bool guard,
                const VxVector4& pos) {
    // Nearly parallel directions give no usable third axis. The three axis rows then keep what out
    // held before and only the position is written, so callers should pass an initialised matrix.
    if (vxLengthSq3(c) >= kVxEpsilon) {
        const VxVector4 at = scaled(c, guard);
        const VxVector4 ap = scaled(primary, guard);
        // (p, s, t) cyclic: s = t x p; anti-cyclic: s = p x t.
        const bool cyclic = (s - p + 3) % 3 == 1;
        const VxVector4 as = cyclic ? vxCross3(at, ap) : vxCross3(ap, at);
        vxSetRow(*out, p, {ap.x, ap.y, ap.z, 0.0f});
        vxSetRow(*out, s, {as.x, as.y, as.z, 0.0f});
        vxSetRow(*out, t, {at.x, at.y, at.z, 0.0f});
    }
    vxSetRow(*out, 3, pos);
}

}  // namespace

void uConstraint::makeAxisMatrixXY(VxMatrix* out, const VxVector4& p, const VxVector4& s, const VxVector4& pos) {
    // The order of the cross product differs between the six builders so that the third axis
    // always completes a right-handed frame: X cross Y gives Z here, while the XZ builder takes Z
    // cross X to get Y.
    buildFrame(out, 0, 1, 2, p, vxCross3(p, s), true, pos);
}
void uConstraint::makeAxisMatrixXZ(VxMatrix* out, const VxVector4& p, const VxVector4& s, const VxVector4& pos) {
    buildFrame(out, 0, 2, 1, p, vxCross3(s, p), true, pos);
}
void uConstraint::makeAxisMatrixYX(VxMatrix* out, const VxVector4& p, const VxVector4& s, const VxVector4& pos) {
    buildFrame(out, 1, 0, 2, p, vxCross3(s, p), false, pos);
}
void uConstraint::makeAxisMatrixYZ(VxMatrix* out, const VxVector4& p, const VxVector4& s, const VxVector4& pos) {
    buildFrame(out, 1, 2, 0, p, vxCross3(p, s), false, pos);
}
void uConstraint::makeAxisMatrixZX(VxMatrix* out, const VxVector4& p, const VxVector4& s, const VxVector4& pos) {
    buildFrame(out, 2, 0, 1, p, vxCross3(p, s), true, pos);
}
void uConstraint::makeAxisMatrixZY(VxMatrix* out, const VxVector4& p, const VxVector4& s, const VxVector4& pos) {
    buildFrame(out, 2, 1, 0, p, vxCross3(s, p), false, pos);
}

void uConstraint::makeAxisMatrix(VxMatrix* out, u32 primaryAxis, u32 secondaryAxis, const VxVector4& primaryDir,
                                 const VxVector4& secondaryDir, const VxVector4& position) {
    const u32 a = primaryAxis & 3u, b = secondaryAxis & 3u;
    using Builder = void (*)(VxMatrix*, const VxVector4&, const VxVector4&, const VxVector4&);
    Builder build = nullptr;
    if (a == 1 && b == 2) build = &makeAxisMatrixXY;
    if (a == 1 && b == 3) build = &makeAxisMatrixXZ;
    if (a == 2 && b == 1) build = &makeAxisMatrixYX;
    if (a == 2 && b == 3) build = &makeAxisMatrixYZ;
    if (a == 3 && b == 1) build = &makeAxisMatrixZX;
    if (a == 3 && b == 2) build = &makeAxisMatrixZY;
    if (!build) return;
    // A negative code flips the direction, not the row. Primary code 6 is axis 2 with bit 2 set:
    // the Y row is built along minus primaryDir, so the joint's negative Y axis points along
    // primaryDir. With secondary code 3 this goes through makeAxisMatrixYZ.
    const f32 sp = (primaryAxis & 4u) ? -1.0f : 1.0f, ss = (secondaryAxis & 4u) ? -1.0f : 1.0f;
    const VxVector4 p{primaryDir.x * sp, primaryDir.y * sp, primaryDir.z * sp, 0.0f};
    const VxVector4 s{secondaryDir.x * ss, secondaryDir.y * ss, secondaryDir.z * ss, 0.0f};
    build(out, p, s, position);
}
