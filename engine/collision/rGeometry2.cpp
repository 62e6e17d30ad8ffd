#include "engine/collision/rGeometry2.h"

#include "engine/collision/VxGeometry.h"
#include "engine/collision/cGeometryJointGroup.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"
#include "engine/core/VxStream.h"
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

}  // namespace

// --- rGeometry2::cGeometry -------------------------------------------------

rGeometry2::cGeometry::~cGeometry() {
    delete mpAttachGeometry;
    delete mpAddonObject;
}

void rGeometry2::cGeometry::setAddonObject(VxObject* object) {
    if (object == mpAddonObject) return;
    delete mpAddonObject;
    mpAddonObject = object;
}

void rGeometry2::cGeometry::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_BOOL>(this, "Scale", &Scale);
    list->addMember<VX_TYPE_U8>(this, "mAttachMode", &mAttachMode);
    list->addMember<VX_TYPE_U8>(this, "mJointNo0", &mJointNo0);
    list->addMember<VX_TYPE_U8>(this, "mJointNo1", &mJointNo1);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpAddonObject", &mpAddonObject, kAttrOwned);
    nCollision::cGeometry::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpAttachGeometry", &mpAttachGeometry, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpAttachModel", &mpAttachModel,
                                      VxProperty::ATTR_NOSAVE | VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_VECTOR3>(this, "mBeforeAttachPos0", &mBeforeAttachPos0,
                                     VxProperty::ATTR_NOSAVE | VxProperty::ATTR_NODESC);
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

VxObject* rGeometry2::getParentProperty() const { return mpParentResource; }

void rGeometry2::unload() {
    delete mpGeometry;
    mpGeometry = nullptr;
}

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
    mMagic = kMagic;
    mVersion = kVersion;
    if (!writeHeader(stream, mMagic, mVersion)) return false;
    return writeGraph(stream, kFormatId, this, nullptr);
}

// --- rGeometry2Group --------------------------------------------------------

rGeometry2Group::rGeometry2Group() {
    mAttr = kResourceAttr;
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
    mGeometryResourceArray.mAutoDelete = true;
    if (!ok) return false;
    for (u32 i = 0; i < getCount(); ++i) {
        rGeometry2* geometry = getGeometry(i);
        if (!geometry) {
            // An element of another class has no place here.
            unload();
            return false;
        }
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

nCollision::cGeometryJointGroup* rGeometry3::getGroupByUniqueId(u32 id) const {
    if (id >= mUniqueIDNum) return nullptr;
    return getGroupByIndex(mpUniqueID[id]);
}

void rGeometry3::unload() {
    mGroupArray.resize(0);
    resizeUniqueID(0);
}

bool rGeometry3::load(VxStream* stream) {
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
