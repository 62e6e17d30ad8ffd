#pragma once
// The collision code's doubly linked list of objects. An element owns its
// object and the elements after it while its auto-delete flag is set (the
// flag starts set); the list owns its first element while its own flag is
// set (it starts clear). Deleting an owning chain walks it element by
// element, so a long list never deepens the stack. No locks.

#include "engine/core/VxObject.h"
#include "engine/core/VxString.h"

namespace VxCollisionUtil {

class VxListElement : public VxObject {
    VX_DTI_DECLARE(VxListElement)

public:
    VxListElement() = default;
    // With the flag set: deletes the object and the elements after it (up
    // to the first one whose own flag is clear, which keeps its successors).
    ~VxListElement() override;
    VxListElement(const VxListElement&) = delete;
    VxListElement& operator=(const VxListElement&) = delete;

    // "mpObject", "mFlgAutoDelete", "mpNext", "mpBack" (a reference).
    void registerProperties(VxPropertyList* list) override;

    VxString mName;  // not listed
    VxObject* mpObject = nullptr;
    VxListElement* mpNext = nullptr;
    VxListElement* mpBack = nullptr;
    bool mFlgAutoDelete = true;
};

class VxList : public VxObject {
    VX_DTI_DECLARE(VxList)

public:
    VxList() = default;
    // Deletes the first element (and so the owning chain after it) when
    // mFlgAutoDelete is set.
    ~VxList() override;
    VxList(const VxList&) = delete;
    VxList& operator=(const VxList&) = delete;

    // "mpRoot", "mpTail" (a reference), "mFlgAutoDelete".
    void registerProperties(VxPropertyList* list) override;

    VxListElement* mpRoot = nullptr;
    VxListElement* mpTail = nullptr;
    bool mFlgAutoDelete = false;
};

}  // namespace VxCollisionUtil
