/*
 * Holds one picked class record and shows it as properties, by identifier and by name; both forms
 * read mpDTI and write through setDTI, so they cannot disagree. The stream helpers work on a bare
 * record pointer instead of a selecter.
 */
#include "engine/collision/VxDtiSelecter.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStreamReader.h"
#include "engine/core/VxStreamWriter.h"

VX_DTI_DEFINE(VxDtiSelecter, VxObject, 0);

namespace VxCollisionUtil {
// The leading :: is needed, as the plain name means the derived class inside this namespace.
VX_DTI_DEFINE_NAMED(VxDtiSelecterIntermediate, "VxCollisionUtil::VxDtiSelecterIntermediate", ::VxDtiSelecter, 0);
VX_DTI_DEFINE_NAMED(VxDtiSelecter, "VxCollisionUtil::VxDtiSelecter", VxDtiSelecterIntermediate, 0);
}  // namespace VxCollisionUtil

u32 VxDtiSelecter::getDtiID() const { return mpDTI ? mpDTI->getId() : 0; }

void VxDtiSelecter::setDtiID(u32 id) { setDTI(id ? VxDTI::findById(id) : nullptr); }

const char* VxDtiSelecter::getEditDtiName() const { return mpDTI ? mpDTI->getName() : "-"; }

// Null and empty names clear the pick without a lookup; "-" is looked up like any other name.
void VxDtiSelecter::setEditDtiName(const char* name) {
    setDTI(name && *name ? VxDTI::findByName(name, VxDTI::getTop()) : nullptr);
}

void VxDtiSelecter::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addAccessor<VX_TYPE_U32, &VxDtiSelecter::getDtiID, &VxDtiSelecter::setDtiID>(this, "DtiDropDownList",
                                                                                       VxProperty::ATTR_NOSAVE);
    // The one entry without ATTR_NOSAVE.
    list->addAccessor<VX_TYPE_STRING, &VxDtiSelecter::getEditDtiName, &VxDtiSelecter::setEditDtiName>(
        this, "EditDtiName", VxProperty::ATTR_READONLY);
    list->addAccessor<VX_TYPE_U32, &VxDtiSelecter::getDtiID, &VxDtiSelecter::setDtiID>(
        this, "EditDtiID", VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
}

namespace VxCollisionUtil {

// Consumes one u32 even for 0 or an unknown class, matching what writeDtiId writes.
VxDTI* readDtiById(VxStreamReader* reader, u32* storedId) {
    const u32 id = reader->readU32();
    if (storedId) *storedId = id;
    return id ? VxDTI::findById(id) : nullptr;
}

bool writeDtiId(VxStreamWriter* writer, const VxDTI* dti) {
    writer->writeU32(dti ? dti->getId() : 0);
    return true;
}

}  // namespace VxCollisionUtil
