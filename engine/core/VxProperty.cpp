/*
 * Fills property records so that a value or command can be reached later through its owner. Each
 * initialiser wipes the record, packs type and attributes into one flags word, then stores the
 * address or functions. The custom-type variants turn the type name into a code and forward to the
 * plain ones. Links come out null, so a record belongs to no list yet.
 */
#include "engine/core/VxProperty.h"

namespace {
// Every menu command carries these along with its own attributes.
constexpr u32 kCommandAttr = VxProperty::ATTR_NOBIND | VxProperty::ATTR_NOSAVE;

// Has to run before any field is set: the pointers share unions with the getter, event, count,
// argument and pointee, so clearing afterwards would wipe them.
void clear(VxProperty& p) {
    p.mName = "";
    p.mFlags = 0;
    p.mpOwner = nullptr;
    p.mpAddress = nullptr;
    p.mpCountFn = nullptr;
    p.mpSetter = nullptr;
    p.mpResize = nullptr;
    p.mIndex = 0;
    p.mpPrev = nullptr;
    p.mpNext = nullptr;
}

// Attribute bits are given as they stand (below 0x10000) or already in
// their place above the type code, as the class descriptions write them
// (0x820000 for 0x82); both are taken.
u32 makeFlags(u32 type, u32 attr) {
    // 0x820000 has empty low bits and shifts down to 0x82, the same as passing 0x82; with type 3
    // the flags become 0x820003.
    const u32 bits = (attr & VxProperty::kTypeMask) | (attr >> VxProperty::kAttrShift);
    return (type & VxProperty::kTypeMask) | (bits << VxProperty::kAttrShift);
}
}  // namespace

void VxProperty::initMember(VxObject* owner, u32 type, const char* name, void* address, u32 attr, u32 count) {
    clear(*this);
    mName = name ? name : "";
    mFlags = makeFlags(type, attr);
    mpOwner = owner;
    mpAddress = address;
    mCount = count;
}

void VxProperty::initS32(VxObject* owner, const char* name, s32* address, u32 attr, u32 count) {
    initMember(owner, VX_TYPE_S32, name, address, attr, count);
}

void VxProperty::initAccessor(VxObject* owner, u32 type, const char* name, GetFn getter, SetFn setter, u32 attr,
                              CountFn count, ResizeFn resize) {
    clear(*this);
    mName = name ? name : "";
    // Mixing both attribute forms works because makeFlags merges the halves: 0x820000 with 0x80
    // still gives 0x82.
    mFlags = makeFlags(type, attr | ATTR_ACCESSOR);
    mpOwner = owner;
    mpGetter = getter;
    mpCountFn = count;
    mpSetter = setter;
    mpResize = resize;
}

void VxProperty::initCustom(VxObject* owner, const char* name, const char* typeName, void* address, u32 attr,
                            u32 count) {
    initMember(owner, vxCustomPropertyTypeCode(typeName), name, address, attr, count);
}

void VxProperty::initAccessorCustom(VxObject* owner, const char* name, const char* typeName, GetFn getter, SetFn setter,
                                    u32 attr, CountFn count, ResizeFn resize) {
    initAccessor(owner, vxCustomPropertyTypeCode(typeName), name, getter, setter, attr, count, resize);
}

void VxProperty::initEvent(VxObject* owner, const char* name, EventFn function, u32 attr) {
    clear(*this);
    mName = name ? name : "";
    mFlags = makeFlags(VX_TYPE_EVENT, attr | kCommandAttr);
    mpOwner = owner;
    mpEvent = function;
}

void VxProperty::initEvent32(VxObject* owner, const char* name, Event32Fn function, u32 argument, u32 attr) {
    clear(*this);
    mName = name ? name : "";
    mFlags = makeFlags(VX_TYPE_EVENT32, attr | kCommandAttr);
    mpOwner = owner;
    mpEvent32 = function;
    mArgument = argument;
}

void VxProperty::initMarker(u32 type, const char* name, u32 attr) {
    clear(*this);
    mName = name ? name : "";
    // Owner and address stay null here, so code walking the records must check the type before
    // using either.
    mFlags = makeFlags(type, attr);
}
