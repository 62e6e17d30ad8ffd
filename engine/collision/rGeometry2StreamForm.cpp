// The compact binary form of the attachable geometries and their lists:
// the collision objects' own record, then the attach and sequence bytes and
// the add-on object as an object file written with it as root.

#include <string_view>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/rGeometry2.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStreamReader.h"
#include "engine/core/VxStreamWriter.h"

namespace {

// An add-on's object file carries the value of its first property as its
// format id when that property is a u16 named "ver"; else 0.
u16 addonFormatId(VxObject* object) {
    if (!object) return 0;
    VxPropertyList list;
    object->registerProperties(&list);
    const VxProperty* first = list.getCount() ? list.getAt(0) : nullptr;
    const u16 id =
        first && first->getType() == VX_TYPE_U16 && std::string_view(first->getName()) == "ver" ? first->getU16() : 0;
    list.release();
    return id;
}

bool writeAddon(VxStreamWriter* writer, VxObject* addon) {
    return nCollision::writeUserObject(writer, addon, addonFormatId(addon));
}

}  // namespace

bool rGeometry2::cGeometry::write(VxStreamWriter* writer) {
    if (Geometry && Geometry->getType() == VxGeometry::TYPE_LINE_SWEPT_SPHERE) {
        VxCapsule& c = static_cast<VxGeomCapsule*>(Geometry)->mCapsule;
        c.p0 = VxVector4{c.p1.x, c.p1.y, c.p1.z, 0.0f};
    }
    if (!nCollision::cGeometry::write(writer)) return false;
    writer->writeU8(mAttachMode);
    writer->writeU8(mJointNo0);
    writer->writeU8(mJointNo1);
    writer->writeU8(Scale ? 1 : 0);
    return writeAddon(writer, mpAddonObject);
}

bool rGeometry2::cGeometry::read(VxStreamReader* reader) {
    if (!nCollision::cGeometry::read(reader)) return false;
    mAttachMode = reader->readU8();
    mJointNo0 = reader->readU8();
    mJointNo1 = reader->readU8();
    Scale = reader->readU8() == 1;
    setAddonObject(nullptr);
    return nCollision::readUserObject(reader, &mpAddonObject, addonFormatId);
}

bool rGeometry2::cGeometryArray::write(VxStreamWriter* writer) {
    if (!nCollision::cCollisionNode::write(writer)) return false;
    writer->writeU8(mFlgEnableSequence ? 1 : 0);
    writer->writeU8(mMotionListIndex);
    writer->writeU8(mSequenceIndex);
    writer->writeU8(mTargetSequenceBitIndex);
    return writeAddon(writer, mpAddonObject);
}

bool rGeometry2::cGeometryArray::read(VxStreamReader* reader) {
    if (!nCollision::cCollisionNode::read(reader)) return false;
    mFlgEnableSequence = reader->readU8() == 1;
    mMotionListIndex = reader->readU8();
    mSequenceIndex = reader->readU8();
    mTargetSequenceBitIndex = reader->readU8();
    setAddonObject(nullptr);
    return nCollision::readUserObject(reader, &mpAddonObject, addonFormatId);
}
