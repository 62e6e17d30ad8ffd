#pragma once
// Named function references of the collision code: each object keeps an
// owned copy of its name, its owner and the words its users store (a
// function reference and the values bound to it); this code reads none of
// those words. The name's copy comes from, and goes back to, the allocator
// of VxFuncBase's class record. No locks: one thread edits an object at a
// time.

#include "engine/core/VxObject.h"

namespace VxCollisionUtil {

class VxFuncBase : public VxObject {
    VX_DTI_DECLARE(VxFuncBase)

public:
    VxFuncBase() = default;
    ~VxFuncBase() override;
    VxFuncBase(const VxFuncBase&) = delete;
    VxFuncBase& operator=(const VxFuncBase&) = delete;

    // "name" (string) and "mpOwner" (a reference).
    void registerProperties(VxPropertyList* list) override;

    // The copy, null for none.
    const char* getName() const { return name; }
    // Frees the old copy; an empty or null text leaves no name, any other
    // is copied with its terminator.
    void setName(const char* text);

    char* name = nullptr;
    VxObject* mpOwner = nullptr;
};

// A function reference.
class VxFunc : public VxFuncBase {
    VX_DTI_DECLARE(VxFunc)

public:
    void* mpFunc = nullptr;
};

// A function reference and one bound value.
class VxFunc32 : public VxFuncBase {
    VX_DTI_DECLARE(VxFunc32)

public:
    void* mpFunc = nullptr;
    u32 mValue = 0;
};

// A function reference and two bound values.
class VxFunc32X2 : public VxFuncBase {
    VX_DTI_DECLARE(VxFunc32X2)

public:
    void* mpFunc = nullptr;
    u32 mValue[2] = {0, 0};
};

// A reference to a function taking a pointer.
class VxFuncPtr : public VxFuncBase {
    VX_DTI_DECLARE(VxFuncPtr)

public:
    void* mpFunc = nullptr;
};

// A reference to a function taking a pointer and a 32-bit value.
class VxFuncPtr32 : public VxFuncBase {
    VX_DTI_DECLARE(VxFuncPtr32)

public:
    void* mpFunc = nullptr;
};

}  // namespace VxCollisionUtil
