#pragma once
// Bases of the AI framework's objects and the job primitives that a task
// runs: a primitive names an object and a function to call on it; a task
// keeps its primitives in a singly linked list that owns them. Primitives are
// built before the task is listed and are then read by the one job thread
// that runs the task in a frame.

#include "engine/core/VxObject.h"

class cAIObject : public VxObject {
    VX_DTI_DECLARE(cAIObject)
};

// Reserved base of AI data objects.
class cAIResource : public VxObject {
    VX_DTI_DECLARE(cAIResource)
};

class cAITaskJobPrim : public cAIObject {
    VX_DTI_DECLARE(cAITaskJobPrim)

public:
    // A member-style function of the target object.
    using Function = s32 (*)(VxObject* object);

    u32 mReserved[2] = {0, 0};
    VxObject* mpObject = nullptr;
    Function mpFunction = nullptr;
    cAITaskJobPrim* mpNext = nullptr;
};

class cAITaskJobPrimList : public cAIObject {
    VX_DTI_DECLARE(cAITaskJobPrimList)

public:
    cAITaskJobPrimList() = default;
    // Deletes every primitive in the list.
    ~cAITaskJobPrimList() override;
    cAITaskJobPrimList(const cAITaskJobPrimList&) = delete;
    cAITaskJobPrimList& operator=(const cAITaskJobPrimList&) = delete;

    // Appends at the tail; nothing for null or for a primitive that is
    // already inside a list (its next link is set).
    void append(cAITaskJobPrim* prim);
    cAITaskJobPrim* getFirst() const { return mpFirst; }

private:
    cAITaskJobPrim* mpFirst = nullptr;
    cAITaskJobPrim* mpLast = nullptr;
};
