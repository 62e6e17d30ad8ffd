/*
 * Destroys linked elements with a loop instead of recursion and registers the links, flags and
 * object pointer of both types by name. The list deletes just its root; that element's destructor
 * then releases the rest, as far as the flags allow.
 */
#include "engine/collision/VxCollisionList.h"

#include "engine/core/VxPropertyList.h"

namespace VxCollisionUtil {

VX_DTI_DEFINE_NAMED(VxList, "VxCollisionUtil::VxList", VxObject, 0);
VX_DTI_DEFINE_NAMED(VxListElement, "VxCollisionUtil::VxListElement", VxObject, 0);

VxListElement::~VxListElement() {
    if (!mFlgAutoDelete) return;
    delete mpObject;
    mpObject = nullptr;
    // The owned successors one after another: each is cut from its own
    // successor before it goes, so no destructor reaches further.
    VxListElement* next = mpNext;
    mpNext = nullptr;
    while (next) {
        // With A and B owning and C's flag clear, deleting A deletes B and C, but an element after
        // C survives. The successor is read here because next is gone after the delete.
        VxListElement* after = next->mFlgAutoDelete ? next->mpNext : nullptr;
        if (next->mFlgAutoDelete) next->mpNext = nullptr;
        delete next;
        next = after;
    }
}

void VxListElement::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpObject", &mpObject);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgAutoDelete", &mFlgAutoDelete);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpNext", &mpNext);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpBack", &mpBack, VxProperty::ATTR_REFERENCE);
}

VxList::~VxList() {
    // A null root is fine here, since deleting null does nothing.
    if (mFlgAutoDelete) delete mpRoot;
    mpRoot = nullptr;
}

void VxList::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpRoot", &mpRoot);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTail", &mpTail, VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgAutoDelete", &mFlgAutoDelete);
}

}  // namespace VxCollisionUtil
