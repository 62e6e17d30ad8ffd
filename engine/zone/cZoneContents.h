#pragma once
// What a zone stands for (a name and a category), collected in the
// contents lists of a pool; and the optional per-element extension object
// that follows its element's enable state.

#include "engine/core/VxObject.h"
#include "engine/core/VxString.h"

namespace nZone {
class cLayoutElement;

// Abstract base of the zone extension objects; no fields.
class cAllocaterIntermediate : public VxObject {
    VX_DTI_DECLARE(cAllocaterIntermediate)

public:
    cAllocaterIntermediate() = default;
};
}  // namespace nZone

class cZoneContents : public VxObject {
    VX_DTI_DECLARE(cZoneContents)

public:
    cZoneContents() = default;
    void registerProperties(VxPropertyList* list) override;

    virtual void listProperties(VxPropertyList* list) { registerProperties(list); }
    // Copies every saved property of the other (same class).
    virtual void copyFrom(const cZoneContents& other);
    // Copies name, category and "Use"; false tells the caller to copy the
    // properties as well. Derived classes that copy everything return true.
    virtual bool assign(const cZoneContents& other);
    virtual void userHook(u32) {}

    // The contents copy of the contents lists: assign, else the property
    // copy with "Native" cleared.
    void copyContents(const cZoneContents& other);
    // Clears the name and sets the category.
    void setCategoryName(const char* category);

    VxString mName;
    VxString mCategoryName;
    bool mUse = false;
    bool mNative = false;
};

class cZoneExtendObject : public nZone::cAllocaterIntermediate {
    VX_DTI_DECLARE(cZoneExtendObject)

public:
    cZoneExtendObject() = default;
    void registerProperties(VxPropertyList* list) override;
    // Told the element's new enable state.
    virtual void onEnable(bool) {}

    nZone::cLayoutElement* mpOwner = nullptr;
};
