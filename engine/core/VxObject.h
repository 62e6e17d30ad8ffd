#pragma once
// The root of every engine and game class.

#include "engine/core/VxDTI.h"

class VxPropertyList;

class VxObject {
public:
    VxObject() = default;
    virtual ~VxObject() = default;

    // An object that wraps another may hand it out; the root wraps nothing.
    virtual void* getLinkedObject(void* key);
    virtual bool isAlive() const { return true; }
    // Derived classes call their parent's first, then add their own records.
    virtual void registerProperties(VxPropertyList* list);
    virtual VxDTI* getDTI() const;

    bool isKindOf(const VxDTI* dti) const;
    VxObject* asKindOf(const VxDTI* dti) { return isKindOf(dti) ? this : nullptr; }
    template <class T>
    T* as() {
        return isKindOf(&T::DTI) ? static_cast<T*>(this) : nullptr;
    }

    static VxDTI DTI;

    // Plain allocations of objects come from the GLOBAL category (1).
    static void* operator new(size_t size);
    static void* operator new(size_t size, std::align_val_t align);
    static void operator delete(void* p);
    static void operator delete(void* p, std::align_val_t align);
};
