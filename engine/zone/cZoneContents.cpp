/*
 * Lists the properties of zone contents and copies one contents object to another, by the virtual
 * assign() first and property by property when that returns false.
 */
#include "engine/zone/cZoneContents.h"

#include "engine/core/VxPropertyList.h"
#include "engine/zone/cLayoutElement.h"

VX_DTI_DEFINE_NAMED(nZone::cAllocaterIntermediate, "nZone::cAllocaterIntermediate", VxObject, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cZoneContents, VxObject, 0);
VX_DTI_DEFINE(cZoneExtendObject, nZone::cAllocaterIntermediate, 0);

void cZoneContents::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_STRING>(this, "mName", &mName);
    list->addMember<VX_TYPE_STRING>(this, "mCategoryName", &mCategoryName);
    list->addMember<VX_TYPE_BOOL>(this, "Use", &mUse);
    list->addMember<VX_TYPE_BOOL>(this, "Native", &mNative);
}

void cZoneContents::copyFrom(const cZoneContents& other) {
    VxPropertyList from, to;
    const_cast<cZoneContents&>(other).registerProperties(&from);
    registerProperties(&to);
    for (u32 i = 0, n = from.getCount(); i < n; ++i) {
        const VxProperty* p = from.getAt(i);
        // Paired by type and name, so a property that this object does not list is skipped.
        if (VxProperty* q = to.find(p->getType(), p->getName())) q->copyFrom(*p);
    }
}

bool cZoneContents::assign(const cZoneContents& other) {
    mName = other.mName;
    mCategoryName = other.mCategoryName;
    mUse = other.mUse;
    return false;
}

void cZoneContents::copyContents(const cZoneContents& other) {
    // When a derived assign() returns true, mNative stays as that call left it. Otherwise the
    // property copy brings over "Native" too, so the flag is cleared after it.
    if (assign(other)) return;
    copyFrom(other);
    mNative = false;
}

void cZoneContents::setCategoryName(const char* category) {
    // Compares pointers, not text: it skips assigning the string to itself when the caller passes
    // this object's own category.
    if (category != mCategoryName.getText()) mCategoryName = category;
    mName = "";
}

void cZoneExtendObject::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpOwner", &mpOwner, VxProperty::ATTR_REFERENCE | VxProperty::ATTR_NOSAVE);
}
