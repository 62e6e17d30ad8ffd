/*
 * Turns authored local shapes into world shapes that follow a model, and loads and saves the three
 * resources that hold such shapes. A geometry keeps its local shape untouched and derives an
 * attached copy from it: the attach mode and joints give a matrix, makeWorldShape applies it with
 * the model's scale, and updateWorld assigns the result to the attached shape, from which the box
 * is taken. The list class passes the model and the refresh calls on to its entries. Each resource
 * writes a two-word header and then its registered properties as an object graph, so
 * registerProperties decides what a file contains.
 */
#include "engine/collision/rGeometry2.h"

#include "engine/collision/VxGeometry.h"
#include <algorithm>

#include "engine/collision/VxGeomCylinder.h"
#include "engine/collision/cGeometryJoint.h"
#include "engine/collision/cGeometryJointGroup.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"
#include "engine/core/VxStream.h"
#include "engine/math/VxQuaternion.h"
#include "engine/model/uModel.h"

VX_DTI_DEFINE(rGeometry2, cResource, 0);
VX_DTI_DEFINE_NAMED(rGeometry2::cGeometry, "rGeometry2::cGeometry", nCollision::cGeometry, 0);
VX_DTI_DEFINE_NAMED(rGeometry2::cGeometryArray, "rGeometry2::cGeometryArray", nCollision::cCollisionNode, 0);
VX_DTI_DEFINE(rGeometry2Group, cResource, 0);
VX_DTI_DEFINE(rGeometry3, cResource, 0);

namespace {

constexpr u32 kResourceAttr = 22;
constexpr u32 kAttrOwned = 0x0004;

// Reads the two header words; false when the stream runs short.
bool readHeader(VxStream* stream, u32& magic, u32& version) {
    // The output arguments are set only after a full read of 8 bytes, so on a short stream the
    // callers keep the zeros they started with.
    u32 words[2] = {0, 0};
    if (!stream->readFull(words, sizeof(words))) return false;
    magic = words[0];
    version = words[1];
    return true;
}

bool writeHeader(VxStream* stream, u32 magic, u32 version) {
    const u32 words[2] = {magic, version};
    return stream->write(words, sizeof(words)) == sizeof(words);
}

bool readGraph(VxStream* stream, u16 formatId, VxObject* root) {
    VxSerializer serializer;
    return serializer.setObjectCapacity(VxSerializer::kDefaultCapacity).loadBinary(stream, formatId, root) != nullptr;
}

bool writeGraph(VxStream* stream, u16 formatId, VxObject* root, const VxDTI* dti) {
    VxSerializer serializer;
    return serializer.setObjectCapacity(VxSerializer::kDefaultCapacity)
        .saveBinary(stream, formatId, root, VxSerializer::MODE_ALL, dti);
}

VxVector4 geometry2Xyz(const VxVector4& v) { return VxVector4{v.x, v.y, v.z, 0.0f}; }
// Matrices here act on row vectors, so row 3 is the translation and rows 0 to 2 are the axes. The
// fourth component is cleared.
VxVector4 rowOf(const VxMatrix& m, int i) { return VxVector4{m.m[i][0], m.m[i][1], m.m[i][2], 0.0f}; }

// Same class: property by property; otherwise a fresh copy (or none).
VxObject* copyAddon(VxObject* mine, const VxObject* theirs) {
    // Copying in place keeps the existing object, so pointers to it stay valid. In the other
    // branch the old add-on is deleted, even when there is nothing to replace it or no instance
    // can be made.
    if (mine && theirs && mine->getDTI() == theirs->getDTI()) {
        nCollision::copyObjectProperties(theirs, mine);
        return mine;
    }
    delete mine;
    if (!theirs) return nullptr;
    VxObject* made = theirs->getDTI()->newInstance();
    if (made) nCollision::copyObjectProperties(theirs, made);
    return made;
}

}  // namespace

// --- rGeometry2::cGeometry -------------------------------------------------

rGeometry2::cGeometry::~cGeometry() {
    delete mpAttachGeometry;
    delete mpAddonObject;
}

void rGeometry2::cGeometry::setAddonObject(VxObject* object) {
    // Setting the object already held must do nothing; otherwise it would be deleted and then
    // stored again.
    if (object == mpAddonObject) return;
    delete mpAddonObject;
    mpAddonObject = object;
}

// Gives the transform the local shape is carried by. Without a model, for an unknown joint or for
// a mode above 2 it is the identity, which leaves the shape at its local coordinates.
VxMatrix rGeometry2::cGeometry::getAttachMatrix(u8 jointNo) const {
    if (!mpAttachModel) return vxIdentity();
    if (mAttachMode == 0) {
        // Mode 0 takes the rotation from the quaternion and only the position from the world
        // matrix, so the model's scale is not part of this matrix. Sizes are scaled separately in
        // makeWorldShape.
        VxMatrix m = quaternionToMatrix(mpAttachModel->mQuat);
        const VxVector4 t = rowOf(*mpAttachModel->getWorldMatrix(-1), 3);
        m.m[3][0] = t.x;
        m.m[3][1] = t.y;
        m.m[3][2] = t.z;
        m.m[3][3] = 1.0f;
        return m;
    }
    if (mAttachMode == 1 || mAttachMode == 2) {
        const uModel::Joint* joint = mpAttachModel->findJoint(jointNo);
        return joint ? joint->getWorldMatrix() : vxIdentity();
    }
    return vxIdentity();
}

VxVector4 rGeometry2::cGeometry::getScaleVector() const {
    if (Scale && mpAttachModel) return geometry2Xyz(mpAttachModel->mScale);
    return VxVector4{1.0f, 1.0f, 1.0f, 0.0f};
}

// Round shapes have one radius and cannot follow an uneven scale, so they take the largest axis: a
// model scale of (1, 2, 1.5) gives 2, and a radius of 0.5 becomes 1.0.
f32 rGeometry2::cGeometry::getScaleFactor() const {
    if (!Scale || !mpAttachModel) return 1.0f;
    const VxVector4 s = getScaleVector();
    return std::max(s.x, std::max(s.y, s.z));
}

// Works on a fresh clone, which the caller must delete; neither the local nor the attached shape
// is changed. Without a model the clone is returned with its local coordinates and size.
VxGeometry* rGeometry2::cGeometry::makeWorldShape() const {
    if (!Geometry) return nullptr;
    VxGeometry* world = nCollision::cloneShape(*Geometry);
    if (!world || !mpAttachModel) return world;
    const VxMatrix m0 = getAttachMatrix(mJointNo0);
    // Modes 1 and 2 receive the same joint matrix. Mode 1 adds only its translation row, so the
    // shape follows the joint's position but ignores its rotation.
    const bool translateOnly = mAttachMode == 1;
    auto map = [&](const VxVector4& p, const VxMatrix& m) {
        return translateOnly ? geometry2Xyz(vxAdd(geometry2Xyz(p), rowOf(m, 3)))
                             : geometry2Xyz(vxTransformPoint(geometry2Xyz(p), m));
    };
    const f32 scale = getScaleFactor();
    switch (Geometry->getType()) {
        case VxGeometry::TYPE_SPHERE: {
            VxSphere& s = static_cast<VxGeomSphere*>(world)->mSphere;
            const f32 r = s.r * scale;
            s.pos = map(s.pos, m0);
            s.r = r;
            break;
        }
        case VxGeometry::TYPE_CAPSULE: {
            VxCapsule& c = static_cast<VxGeomCapsule*>(world)->mCapsule;
            c.p0 = map(c.p0, m0);
            // Each end follows its own joint, so a capsule can stretch between two bones. In mode
            // 0 the joint numbers are not used and both ends get the same matrix.
            c.p1 = map(c.p1, getAttachMatrix(mJointNo1));
            c.r *= scale;
            break;
        }
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: {
            VxCapsule& c = static_cast<VxGeomCapsule*>(world)->mCapsule;
            // The start is already a world position, the end kept from the previous update, so it
            // must not go through the matrix again. Only p1 is mapped.
            c.p0 = geometry2Xyz(mBeforeAttachPos0);
            c.p1 = map(c.p1, m0);
            c.r *= scale;
            break;
        }
        case VxGeometry::TYPE_CYLINDER: {
            VxCylinder& c = static_cast<VxGeomCylinder*>(world)->mCylinder;
            c.p0 = map(c.p0, m0);
            c.p1 = map(c.p1, m0);
            c.r *= scale;
            break;
        }
        case VxGeometry::TYPE_OBB: {
            VxOBB& b = static_cast<VxGeomOBB*>(world)->mOBB;
            if (translateOnly) {
                const VxVector4 c = vxAdd(rowOf(b.coord, 3), rowOf(m0, 3));
                b.coord.m[3][0] = c.x;
                b.coord.m[3][1] = c.y;
                b.coord.m[3][2] = c.z;
            } else {
                // The box's own frame comes first and the attach matrix second; with row vectors,
                // the other order would turn the box's offset the wrong way.
                b.coord = vxMul(b.coord, m0);
            }
            const VxVector4 sv = getScaleVector();
            // The scale goes by the box's own axes, however the box is turned: extents (1, 1, 1)
            // under a scale of (2, 1, 3) become (2, 1, 3).
            b.extent = VxVector4{b.extent.x * sv.x, b.extent.y * sv.y, b.extent.z * sv.z, 0.0f};
            break;
        }
        default: break;
    }
    return world;
}

void rGeometry2::cGeometry::rebuildAttachedShape() {
    delete mpAttachGeometry;
    mpAttachGeometry = Geometry ? nCollision::cloneShape(*Geometry) : nullptr;
}

void rGeometry2::cGeometry::updateWorld() {
    if (!Geometry) return;
    // The attached shape must be of the same class as the local one, because its values are
    // assigned in place below. It is replaced only when missing or when the class differs.
    if (!mpAttachGeometry || mpAttachGeometry->getDTI() != Geometry->getDTI()) rebuildAttachedShape();
    if (!mpAttachGeometry) return;
    // This has to run before makeWorldShape, which reads the saved point as the new start. If the
    // end was at x = 2 and the model moves it to x = 5, the sweep runs from 2 to 5. A second call
    // without movement gives a sweep from 5 to 5, so call this once per step.
    if (Geometry->getType() == VxGeometry::TYPE_LINE_SWEPT_SPHERE)
        mBeforeAttachPos0 = geometry2Xyz(static_cast<VxGeomCapsule*>(mpAttachGeometry)->mCapsule.p1);
    VxGeometry* world = makeWorldShape();
    if (!world) return;
    nCollision::assignShape(mpAttachGeometry, *world);
    delete world;
}

// Drops the sweep after a jump. With the old end at x = 2 and the model placed at x = 50,
// updateWorld would sweep across the whole gap; here both ends and the saved point become 50, and
// the next update starts from there. Other shape types are left alone.
void rGeometry2::cGeometry::refreshSweptSphere() {
    if (!Geometry || Geometry->getType() != VxGeometry::TYPE_LINE_SWEPT_SPHERE) return;
    if (!mpAttachGeometry || mpAttachGeometry->getDTI() != Geometry->getDTI()) rebuildAttachedShape();
    VxGeometry* world = makeWorldShape();
    if (!world || !mpAttachGeometry) {
        delete world;
        return;
    }
    VxCapsule& c = static_cast<VxGeomCapsule*>(world)->mCapsule;
    c.p0 = c.p1;
    nCollision::assignShape(mpAttachGeometry, *world);
    mBeforeAttachPos0 = geometry2Xyz(c.p1);
    delete world;
}

void rGeometry2::cGeometry::updateAABB() {
    const VxGeometry* shape = mpAttachGeometry ? mpAttachGeometry : Geometry;
    if (!shape) return;
    VxAABB box{};
    // When no box can be computed, the previous one stays in place.
    if (!nCollision::getShapeAABB(*shape, &box)) return;
    GeometryAABB.minpos = geometry2Xyz(box.minpos);
    GeometryAABB.maxpos = geometry2Xyz(box.maxpos);
}

void rGeometry2::cGeometry::update() {
    if (!Active) return;
    // The order matters: the box is taken from the attached shape, so the world shape must be
    // updated first.
    updateWorld();
    updateAABB();
}

void rGeometry2::cGeometry::setActive(bool active) {
    // While inactive, update does nothing and the attached shape goes stale, so it is brought up
    // to date on the change to active. Setting true again does not repeat this, which would
    // shorten a sweep.
    if (active && !Active) updateWorld();
    Active = active;
}

void rGeometry2::cGeometry::copy(const nCollision::cObjectBase& otherBase) {
    // An object of another class, or this object itself, is ignored without notice.
    if (!otherBase.isKindOf(&rGeometry2::cGeometry::DTI) || &otherBase == this) return;
    const auto& other = static_cast<const rGeometry2::cGeometry&>(otherBase);
    nCollision::cGeometry::copy(other);
    if (other.Geometry) {
        // The other geometry's world shape is preferred, so the copy stands where the other one
        // does even before its own first update. The local shape serves when the other has none
        // yet.
        const VxGeometry* source = other.mpAttachGeometry ? other.mpAttachGeometry : other.Geometry;
        if (!mpAttachGeometry || mpAttachGeometry->getDTI() != other.Geometry->getDTI()) {
            delete mpAttachGeometry;
            mpAttachGeometry = nCollision::cloneShape(*other.Geometry);
        }
        if (mpAttachGeometry) nCollision::assignShape(mpAttachGeometry, *source);
    } else {
        delete mpAttachGeometry;
        mpAttachGeometry = nullptr;
    }
    mAttachMode = other.mAttachMode;
    mJointNo0 = other.mJointNo0;
    mJointNo1 = other.mJointNo1;
    Scale = other.Scale;
    mpAddonObject = copyAddon(mpAddonObject, other.mpAddonObject);
    // The model is shared, not copied; geometries hold it as a plain pointer and do not delete it.
    mpAttachModel = other.mpAttachModel;
}

void rGeometry2::cGeometry::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_BOOL>(this, "Scale", &Scale);
    list->addMember<VX_TYPE_U8>(this, "mAttachMode", &mAttachMode);
    list->addMember<VX_TYPE_U8>(this, "mJointNo0", &mJointNo0);
    list->addMember<VX_TYPE_U8>(this, "mJointNo1", &mJointNo1);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpAddonObject", &mpAddonObject, kAttrOwned);
    nCollision::cGeometry::registerProperties(list);
    // The attached shape can be rebuilt from the local shape and the model, so it is kept out of
    // files.
    list->addMember<VX_TYPE_CLASSREF>(this, "mpAttachGeometry", &mpAttachGeometry, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpAttachModel", &mpAttachModel,
                                      VxProperty::ATTR_NOSAVE | VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_VECTOR3>(this, "mBeforeAttachPos0", &mBeforeAttachPos0,
                                     VxProperty::ATTR_NOSAVE | VxProperty::ATTR_NODESC);
    // These three are second names for members registered above. Without ATTR_NOSAVE the same
    // values would be stored twice.
    list->addMember<VX_TYPE_U8>(this, "Attach", &mAttachMode, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_U8>(this, "Jnt0", &mJointNo0, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_U8>(this, "Jnt1", &mJointNo1, VxProperty::ATTR_NOSAVE);
}

// --- rGeometry2::cGeometryArray --------------------------------------------

rGeometry2::cGeometryArray::cGeometryArray() : nCollision::cCollisionNode(&rGeometry2::cGeometry::DTI) {}

rGeometry2::cGeometryArray::~cGeometryArray() { delete mpAddonObject; }

void rGeometry2::cGeometryArray::setAddonObject(VxObject* object) {
    if (object == mpAddonObject) return;
    delete mpAddonObject;
    mpAddonObject = object;
}

// The array hands out plain VxObject pointers, so the class is checked before the cast. Null
// stands for an empty slot or another class, and the loops below skip it.
rGeometry2::cGeometry* rGeometry2::cGeometryArray::getEntry(u32 index) const {
    VxObject* object = GeometryArray.get(index);
    return object && object->isKindOf(&rGeometry2::cGeometry::DTI) ? static_cast<rGeometry2::cGeometry*>(object)
                                                                   : nullptr;
}

// Each entry keeps its own model pointer because it computes its matrix without asking the list.
// Only entries present at the time of the call are reached. Passing null detaches them, and their
// next world shape is a plain copy of the local one.
void rGeometry2::cGeometryArray::setModel(uModel* model) {
    mpAttachModel = model;
    for (u32 i = 0; i < getGeometryNum(); ++i)
        if (rGeometry2::cGeometry* g = getEntry(i)) g->mpAttachModel = model;
}

void rGeometry2::cGeometryArray::refreshSweptSpheres() {
    for (u32 i = 0; i < getGeometryNum(); ++i)
        if (rGeometry2::cGeometry* g = getEntry(i)) g->refreshSweptSphere();
}

void rGeometry2::cGeometryArray::setActive(bool active) {
    // Calls updateWorld directly, so entries that are themselves inactive are refreshed too.
    if (active && !Active)
        for (u32 i = 0; i < getGeometryNum(); ++i)
            if (rGeometry2::cGeometry* g = getEntry(i)) g->updateWorld();
    Active = active;
}

void rGeometry2::cGeometryArray::copy(const nCollision::cObjectBase& otherBase) {
    if (!otherBase.isKindOf(&rGeometry2::cGeometryArray::DTI) || &otherBase == this) return;
    const auto& other = static_cast<const rGeometry2::cGeometryArray&>(otherBase);
    copyFrom(other, true, true);
    mpAddonObject = copyAddon(mpAddonObject, other.mpAddonObject);
    mFlgEnableSequence = other.mFlgEnableSequence;
    mMotionListIndex = other.mMotionListIndex;
    mSequenceIndex = other.mSequenceIndex;
    mTargetSequenceBitIndex = other.mTargetSequenceBitIndex;
    mLastMotionNo = other.mLastMotionNo;
    mLastFrame = other.mLastFrame;
}

void rGeometry2::cGeometryArray::registerProperties(VxPropertyList* list) {
    nCollision::cCollisionNode::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpAddonObject", &mpAddonObject, kAttrOwned);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgEnableSequence", &mFlgEnableSequence);
    list->addMember<VX_TYPE_U8>(this, "mMotionListIndex", &mMotionListIndex);
    list->addMember<VX_TYPE_U8>(this, "mSequenceIndex", &mSequenceIndex);
    list->addMember<VX_TYPE_U8>(this, "mTargetSequenceBitIndex", &mTargetSequenceBitIndex);
    list->addMember<VX_TYPE_BOOL>(this, "UseSequence", &mFlgEnableSequence, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_U8>(this, "Index(Motion)", &mMotionListIndex, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_U8>(this, "Index(Sequence)", &mSequenceIndex, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_U8>(this, "Bit(Sequence)", &mTargetSequenceBitIndex, VxProperty::ATTR_NOSAVE);
}

// --- rGeometry2 -------------------------------------------------------------

rGeometry2::rGeometry2() { mAttr = kResourceAttr; }

rGeometry2::~rGeometry2() { unload(); }

void rGeometry2::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mMagic", &mMagic, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mVersion", &mVersion, VxProperty::ATTR_READONLY);
    list->addAccessor<VX_TYPE_CLASSREF, &rGeometry2::getGeometryProperty, &rGeometry2::setGeometryProperty>(
        this, "mpGeometry", VxProperty::ATTR_READONLY);
    list->addAccessor<VX_TYPE_CLASSREF, &rGeometry2::getParentProperty>(
        this, "mpParentResource", VxProperty::ATTR_NOSAVE | VxProperty::ATTR_REFERENCE);
}

void rGeometry2::setGeometryProperty(VxObject* object) {
    // Without this test, setting the current list again would delete it and keep a dangling
    // pointer.
    if (object == mpGeometry) return;
    // Only a collision node can be the list; anything else is dropped so
    // that no foreign object is held under the node's type.
    nCollision::cCollisionNode* node = object && object->isKindOf(&nCollision::cCollisionNode::DTI)
        ? static_cast<nCollision::cCollisionNode*>(object)
        : nullptr;
    if (!node) delete object;
    delete mpGeometry;
    mpGeometry = node;
}

// Defined here because rGeometry2Group is still incomplete inside the rGeometry2 class body, where
// its conversion to VxObject would not compile.
VxObject* rGeometry2::getParentProperty() const { return mpParentResource; }

void rGeometry2::unload() {
    delete mpGeometry;
    mpGeometry = nullptr;
}

// Both words are cleared first, so zeros afterwards mean the header could not be read, while other
// values show what a refused file contained.
bool rGeometry2::load(VxStream* stream) {
    unload();
    mMagic = 0;
    mVersion = 0;
    if (!stream || !readHeader(stream, mMagic, mVersion)) return false;
    if (mMagic != kMagic || mVersion != kVersion) return false;
    return readGraph(stream, kFormatId, this);
}

bool rGeometry2::save(VxStream* stream) {
    if (!stream || !mpGeometry) return false;
    // The members are set before anything is written because they are used twice: for the header
    // and, as registered properties, in the graph.
    mMagic = kMagic;
    mVersion = kVersion;
    if (!writeHeader(stream, mMagic, mVersion)) return false;
    return writeGraph(stream, kFormatId, this, nullptr);
}

// --- rGeometry2Group --------------------------------------------------------

rGeometry2Group::rGeometry2Group() {
    mAttr = kResourceAttr;
    // The group owns its resources, and unload relies on this flag when it shrinks the array to
    // nothing.
    mGeometryResourceArray.mAutoDelete = true;
}

rGeometry2Group::~rGeometry2Group() { unload(); }

void rGeometry2Group::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mMagic", &mMagic, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mVersion", &mVersion, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_CLASS>(this, "mGeometryResourceArray", &mGeometryResourceArray, VxProperty::ATTR_READONLY);
}

rGeometry2* rGeometry2Group::getGeometry(u32 i) const {
    VxObject* object = mGeometryResourceArray.get(i);
    return object && object->isKindOf(&rGeometry2::DTI) ? static_cast<rGeometry2*>(object) : nullptr;
}

void rGeometry2Group::unload() { mGeometryResourceArray.resize(0); }

bool rGeometry2Group::load(VxStream* stream) {
    unload();
    mMagic = 0;
    mVersion = 0;
    if (!stream || !readHeader(stream, mMagic, mVersion)) return false;
    if (mMagic != kMagic || mVersion != kVersion) return false;
    // The file's array may say it does not own its elements; the group
    // always does.
    const bool ok = readGraph(stream, kFormatId, this);
    // Restored before the result is looked at, so that ownership is right on the failure paths as
    // well.
    mGeometryResourceArray.mAutoDelete = true;
    if (!ok) return false;
    for (u32 i = 0; i < getCount(); ++i) {
        rGeometry2* geometry = getGeometry(i);
        if (!geometry) {
            // An element of another class has no place here.
            unload();
            return false;
        }
        // The parent is not stored in files, so it is set again on every load.
        geometry->setParent(this);
    }
    return true;
}

bool rGeometry2Group::save(VxStream* stream) {
    if (!stream) return false;
    mMagic = kMagic;
    mVersion = kVersion;
    if (!writeHeader(stream, mMagic, mVersion)) return false;
    return writeGraph(stream, kFormatId, this, nullptr);
}

// --- rGeometry3 -------------------------------------------------------------

rGeometry3::rGeometry3() {
    mAttr = kResourceAttr;
    mGroupArray.mAutoDelete = true;
}

rGeometry3::~rGeometry3() { unload(); }

void rGeometry3::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_CLASS>(this, "mGroupArray", &mGroupArray);
    list->addIndexedAccessor<VX_TYPE_U32, &rGeometry3::getUniqueID, &rGeometry3::setUniqueID,
                             &rGeometry3::getUniqueIDCount, &rGeometry3::resizeUniqueID>(this, "UniqueIDTable",
                                                                                         VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgEnableMotionSequence", &mFlgEnableMotionSequence,
                                  VxProperty::ATTR_READONLY);
}

// The old table goes before the count is tested, so a refusal also leaves it empty: 16777215
// entries are accepted, 16777216 are not. make_unique fills the new table with zeros, and the
// count is set last so that it never exceeds the allocated length.
bool rGeometry3::resizeUniqueID(u32 count) {
    mpUniqueID.reset();
    mUniqueIDNum = 0;
    if (count >= kMaxUniqueIDs) return false;
    if (count == 0) return true;
    mpUniqueID = std::make_unique<u32[]>(count);
    mUniqueIDNum = count;
    return true;
}

nCollision::cGeometryJointGroup* rGeometry3::getGroupByIndex(u32 i) const {
    VxObject* object = mGroupArray.get(i);
    return object && object->isKindOf(&nCollision::cGeometryJointGroup::DTI)
        ? static_cast<nCollision::cGeometryJointGroup*>(object)
        : nullptr;
}

// Two steps: the ID selects a table entry and the entry is a group index. With a table of {4, 0,
// 1}, ID 2 leads to group 1. An entry left at its initial zero leads to group 0.
nCollision::cGeometryJointGroup* rGeometry3::getGroupByUniqueId(u32 id) const {
    if (id >= mUniqueIDNum) return nullptr;
    return getGroupByIndex(mpUniqueID[id]);
}

void rGeometry3::unload() {
    mGroupArray.resize(0);
    resizeUniqueID(0);
}

bool rGeometry3::load(VxStream* stream) {
    // The header goes into locals and is checked before any member is touched, so a refused header
    // leaves the present groups and table in place.
    u32 magic = 0;
    u32 version = 0;
    if (!stream || !readHeader(stream, magic, version)) return false;
    if (magic != kMagic || version != kVersion) return false;
    const bool ok = readGraph(stream, kFormatId, this);
    mGroupArray.mAutoDelete = true;
    return ok;
}

bool rGeometry3::save(VxStream* stream) {
    if (!stream) return false;
    if (!writeHeader(stream, kMagic, kVersion)) return false;
    return writeGraph(stream, kFormatId, this, &rGeometry3::DTI);
}
