/*
 * Copies an object into another of the same class by walking their two property lists in step,
 * recursing through embedded objects, owned pointers and array elements. copyByProperties and
 * createFromDti both end in copyObject, which settles array elements first and then hands the
 * remaining properties to copyValue; copyValue comes back to copyObject or freshCopy for nested
 * objects. The deep flag and skipMask travel unchanged down the recursion. getObjectVersion stands
 * apart and only reads a property list.
 */
#include "engine/collision/CollisionObjectUtil.h"

#include <cstring>

#include "engine/core/VxArray.h"
#include "engine/core/VxObject.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"

namespace nCollisionUtil {

namespace {

// Declared early because freshCopy and copyObject call each other. elementsCopied tells the
// property pass that dst already has its own element copies; callers pass false, and copyObject
// sets it itself after copyOwnedElements.
VxObject* copyObject(VxObject* src, VxObject* dst, bool deep, u32 skipMask, bool elementsCopied);

// A new instance of the object's class filled from it; null for none.
VxObject* freshCopy(VxObject* src, bool deep, u32 skipMask) {
    VxObject* made = src ? src->getDTI()->newInstance() : nullptr;
    if (made) copyObject(src, made, deep, skipMask, false);
    return made;
}

bool isResourceType(const VxProperty& p) {
    if (!p.isCustom()) return false;
    const VxCustomPropertyType* type = getCustomPropertyType(p.getType());
    // Only the first eight characters count, so longer names that begin with "resource" match too.
    return type && type->getName() && std::strncmp(type->getName(), "resource", 8) == 0;
}

// The resource a resource property holds at its current index.
cResource** resourceSlot(const VxProperty& p) {
    if (p.isAccessor() || !p.mpAddress) return nullptr;
    if (p.isIndexed() && p.getIndex() >= p.mCount) return nullptr;
    return static_cast<cResource**>(p.mpAddress) + p.getIndex();
}

VxObject* resourceOf(const VxProperty& p) {
    if (p.isAccessor()) {
        if (!p.mpGetter) return nullptr;
        alignas(16) u8 scratch[kVxMaxPropertyStride];
        // The getter is given scratch to put its value in, so the resource pointer is read out
        // while scratch is still in scope.
        const void* value = p.mpGetter(p.getOwner(), scratch, p.getIndex());
        return value ? *static_cast<cResource* const*>(value) : nullptr;
    }
    cResource** slot = resourceSlot(p);
    return slot ? *slot : nullptr;
}

// Stores the resource in dst's property: an accessor's setter counts its
// own references; a plain field takes one and gives up the old one.
void storeResource(VxProperty& dst, cResource* resource) {
    if (dst.isAccessor()) {
        if (dst.mpSetter) dst.mpSetter(dst.getOwner(), &resource, dst.getIndex());
        return;
    }
    cResource** slot = resourceSlot(dst);
    if (!slot || *slot == resource) return;
    // The new reference is taken before the old one is given up, so that a release which destroys
    // the old resource cannot take the new one with it.
    if (resource) resource->addRef();
    cResource* old = *slot;
    *slot = resource;
    if (old) old->release();
}

void copyValue(VxProperty& s, VxProperty& d, bool deep, u32 skipMask) {
    const u32 type = d.getType();
    if (type == VX_TYPE_CLASS) {
        // When src has no object here, or one of another class than dst's, copyObject answers null
        // and dst's existing object stays as it is. A new copy is made only when dst has none.
        VxObject* from = s.getObject();
        if (VxObject* into = d.getObject())
            copyObject(from, into, deep, skipMask, false);
        else
            d.setObject(freshCopy(from, deep, skipMask));
        return;
    }
    if (type == VX_TYPE_CLASSREF) {
        VxObject* from = s.getObject();
        // Taking the pointer as it is also ends the recursion at this property.
        if (s.hasAttr(VxProperty::ATTR_REFERENCE)) {
            d.setObject(from);
        } else if (VxObject* into = d.getObject()) {
            copyObject(from, into, deep, skipMask, false);
        } else {
            d.setObject(freshCopy(from, deep, skipMask));
        }
        return;
    }
    // A property that holds no resource falls through to the plain copy below.
    if (isResourceType(d) && s.getType() == type) {
        VxObject* value = resourceOf(s);
        if (value && value->isKindOf(&cResource::DTI)) {
            storeResource(d, static_cast<cResource*>(value));
            return;
        }
    }
    d.copyFrom(s);
}

// The elements of an owning array: each copied into dst's element of the
// same class at its place, or into a new one put there; the surplus of dst
// goes.
void copyOwnedElements(VxArray* src, VxArray* dst, bool deep, u32 skipMask) {
    dst->mAutoDelete = true;
    for (u32 i = 0; i < src->getLength(); ++i) {
        VxObject* s = src->get(i);
        VxObject* d = dst->get(i);
        if (d && s && d->getDTI() == s->getDTI()) {
            copyObject(s, d, deep, skipMask, false);
            continue;
        }
        VxObject* made = freshCopy(s, deep, skipMask);
        if (i < dst->getLength() && !dst->mpArray[i]) {
            dst->mpArray[i] = made;
        } else if (i < dst->getLength()) {
            // Insert rather than overwrite, so dst's element of another class moves up and may
            // still match a later one. With dst [A, B] and one src element of B's class, dst
            // becomes [copy, A, B], and the resize at the end cuts it to [copy].
            dst->push(nullptr);
            for (u32 k = dst->getLength() - 1; k > i; --k) dst->mpArray[k] = dst->mpArray[k - 1];
            dst->mpArray[i] = made;
        } else {
            dst->push(made);
        }
    }
    dst->resize(src->getLength());
}

// The pointers of an array that does not own its elements: shared, in a
// buffer of exactly their count. Elements dst owned go with its old buffer.
void shareElements(VxArray* src, VxArray* dst) {
    // Emptying comes first, while dst's old ownership flag still holds; with the flag cleared
    // before, elements dst owned would be left behind.
    dst->resize(0);
    dst->mAutoDelete = false;
    dst->reserve(src->getLength());
    for (u32 i = 0; i < src->getLength(); ++i) dst->push(src->get(i));
    dst->mAutoDelete = src->mAutoDelete;
}

VxObject* copyObject(VxObject* src, VxObject* dst, bool deep, u32 skipMask, bool elementsCopied) {
    if (!src || !dst || src->getDTI()->getId() != dst->getDTI()->getId()) return nullptr;
    // A deep copy treats only an exact VxArray as an array, and a class derived from it goes
    // through its properties alone. Otherwise a derived array gets its elements here and its other
    // fields from the property pass.
    const bool array = deep ? src->getDTI() == &VxArray::DTI : src->isKindOf(&VxArray::DTI);
    if (array) {
        auto* s = static_cast<VxArray*>(src);
        auto* d = static_cast<VxArray*>(dst);
        if (s->mAutoDelete) {
            copyOwnedElements(s, d, deep, skipMask);
            elementsCopied = true;
        } else {
            shareElements(s, d);
        }
        if (src->getDTI() == &VxArray::DTI) return dst;
    }
    VxPropertyList into, from;
    dst->registerProperties(&into);
    src->registerProperties(&from);
    // Properties are paired by position, not by name, so a class must register them in the same
    // order for both objects; the shorter list bounds the walk.
    const u32 n = into.getCount() < from.getCount() ? into.getCount() : from.getCount();
    for (u32 i = 0; i < n; ++i) {
        VxProperty& d = *into.getAt(i);
        VxProperty& s = *from.getAt(i);
        if (skipMask && (d.getAttr() & skipMask)) continue;
        // copyOwnedElements has already settled the ownership flag and the elements; passing these
        // two on to copyValue would work over them again.
        if (elementsCopied && d.getType() == s.getType() &&
            (std::strcmp(d.getName(), "mAutoDelete") == 0 || std::strcmp(d.getName(), "mpArray") == 0))
            continue;
        u32 count = 1;
        if (s.isIndexed()) {
            count = s.getCount();
            // An accessor array is sized before its elements are set. An empty source sets the
            // count to 0 and the loop below does nothing.
            if (s.isAccessor() && d.getCount() != count) d.setCount(count);
        }
        for (u32 k = 0; k < count; ++k) {
            s.setIndex(k);
            d.setIndex(k);
            copyValue(s, d, deep, skipMask);
        }
    }
    return dst;
}

}  // namespace

VxObject* copyByProperties(VxObject* src, VxObject* dst, bool deep, u32 skipMask) {
    return copyObject(src, dst, deep, skipMask, false);
}

VxObject* createFromDti(VxObject* src, bool deep, u32 skipMask) { return freshCopy(src, deep, skipMask); }

u16 getObjectVersion(VxObject* object) {
    if (!object) return 0;
    VxPropertyList list;
    object->registerProperties(&list);
    const VxProperty* first = list.getAt(0);
    // The type is checked before the value is read, so getU16 runs only on a u16.
    if (!first || first->getType() != VX_TYPE_U16 || std::strcmp(first->getName(), "ver") != 0) return 0;
    return first->getU16();
}

}  // namespace nCollisionUtil
