// The "resource" property type: how object files refer to resources.

#include <cstring>

#include "engine/core/VxProperty.h"
#include "engine/core/sResource.h"

namespace {

// The element of a member property the record addresses; null when the
// index is past the member's elements.
cResource** memberSlot(const VxProperty* property) {
    if (!property->mpAddress) return nullptr;
    const u32 index = property->getIndex();
    // The index runs from 0, so with an mCount of 4 the indexes 0 to 3 pass and 4 gives null.
    if (property->isIndexed() && index >= property->mCount) return nullptr;
    return static_cast<cResource**>(property->mpAddress) + index;
}

cResource* valueOf(const VxProperty* property) {
    if (property->isAccessor()) {
        if (!property->mpGetter) return nullptr;
        alignas(16) u8 scratch[kVxMaxPropertyStride];
        const void* value = property->mpGetter(property->getOwner(), scratch, property->getIndex());
        // The getter may return a pointer into scratch, so the resource pointer is copied out
        // before the buffer goes out of scope.
        return value ? *static_cast<cResource* const*>(value) : nullptr;
    }
    cResource** slot = memberSlot(property);
    return slot ? *slot : nullptr;
}

}  // namespace

// Fills exactly two pairs, or none when there is no room for both. The values point at the
// resource's own text, so they are good only while it lives. An empty property gives "null" and
// "", which write turns back into a null pointer.
u32 sResource::ResourceType::read(VxProperty* property, VxPropertyTextPair* pairs, u32 capacity) {
    if (!property || !pairs || capacity < 2) return 0;
    const cResource* resource = valueOf(property);
    pairs[0].mName = "rtype";
    pairs[0].mValue = resource ? resource->getDTI()->mName : "null";
    pairs[1].mName = "path";
    pairs[1].mValue = resource ? resource->mPath : "";
    return 2;
}

void sResource::ResourceType::write(VxProperty* property, const VxPropertyTextPair* pairs, u32 count) {
    if (!property) return;
    const char* type = nullptr;
    const char* path = "";
    for (u32 i = 0; pairs && i < count; ++i) {
        if (!pairs[i].mName || !pairs[i].mValue) continue;
        if (std::strcmp(pairs[i].mName, "rtype") == 0)
            type = pairs[i].mValue;
        else if (std::strcmp(pairs[i].mName, "path") == 0)
            path = pairs[i].mValue;
    }

    cResource* resource = nullptr;
    // A missing rtype, "null" or a name that findChild does not know leaves resource null, and the
    // write then clears the property.
    if (type && std::strcmp(type, "null") != 0 && mpManager) {
        if (const VxDTI* dti = cResource::DTI.findChild(type)) {
            u32 flags = REQ_LOAD_NOW;
            if (property->hasAttr(VxProperty::ATTR_RESOURCE_FLAG)) flags |= REQ_CREATE;
            resource = mpManager->getResource(dti, path, flags);
        }
    }

    if (property->isAccessor()) {
        // The setter keeps its own reference.
        if (property->mpSetter) property->mpSetter(property->getOwner(), &resource, property->getIndex());
        // Gives back the reference that came from getResource, also when there was no setter to
        // call.
        if (resource) resource->release();
        return;
    }
    cResource** slot = memberSlot(property);
    if (!slot) {
        // No slot takes the resource over, so its reference is given back here.
        if (resource) resource->release();
        return;
    }
    // The slot takes over the reference from getResource without adding another. The previous
    // resource is released last, so writing the resource already held never drops its count to
    // zero in between.
    cResource* previous = *slot;
    *slot = resource;
    if (previous) previous->release();
}
