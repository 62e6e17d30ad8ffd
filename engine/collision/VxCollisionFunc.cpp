/*
 * Registers the function classes and manages the one thing they own, the copy of their name.
 * Changes to the name, including the release in the destructor, go through setName, so allocation
 * and free use the same class record.
 */
#include "engine/collision/VxCollisionFunc.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"

namespace VxCollisionUtil {

// Every function class is registered under the root, as its own kind of
// object; they share the fields of VxFuncBase.
VX_DTI_DEFINE_NAMED(VxFuncBase, "VxCollisionUtil::VxFuncBase", VxObject, 0);
VX_DTI_DEFINE_NAMED(VxFunc, "VxCollisionUtil::VxFunc", VxObject, 0);
VX_DTI_DEFINE_NAMED(VxFunc32, "VxCollisionUtil::VxFunc32", VxObject, 0);
VX_DTI_DEFINE_NAMED(VxFunc32X2, "VxCollisionUtil::VxFunc32X2", VxObject, 0);
VX_DTI_DEFINE_NAMED(VxFuncPtr, "VxCollisionUtil::VxFuncPtr", VxObject, 0);
VX_DTI_DEFINE_NAMED(VxFuncPtr32, "VxCollisionUtil::VxFuncPtr32", VxObject, 0);

VxFuncBase::~VxFuncBase() { setName(nullptr); }

void VxFuncBase::setName(const char* text) {
    if (name) vxObjectFree(&VxFuncBase::DTI, name);
    // Cleared before the early returns, so an empty text or a failed allocation leaves null
    // instead of a freed pointer.
    name = nullptr;
    if (!text || !*text) return;
    const size_t length = std::strlen(text);
    // One byte more for the terminator: "box" takes 4.
    auto* copy = static_cast<char*>(vxObjectAlloc(&VxFuncBase::DTI, length + 1, 16));
    if (!copy) return;
    std::memcpy(copy, text, length + 1);
    name = copy;
}

void VxFuncBase::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addAccessor<VX_TYPE_STRING, &VxFuncBase::getName, &VxFuncBase::setName>(this, "name");
    list->addMember<VX_TYPE_CLASSREF>(this, "mpOwner", &mpOwner, VxProperty::ATTR_REFERENCE);
}

}  // namespace VxCollisionUtil
