#pragma once
// The collision code's array of object pointers: a VxArray that can insert
// at an index, create the elements of a class when its length is raised
// through the "mLength" property, and append without ending the program
// when its storage cannot grow.

#include "engine/core/VxArray.h"

namespace VxCollisionUtil {

// Holds one class record (null after construction), edited by name
// ("DtiName": the name below the root record, "" for none) or by
// identifier ("DtiID": 0 for none); an unknown one clears it.
class VxDtiObject : public VxObject {
    VX_DTI_DECLARE(VxDtiObject)

public:
    VxDtiObject() = default;
    explicit VxDtiObject(VxDTI* dti) : mpDti(dti) {}

    void registerProperties(VxPropertyList* list) override;

    VxDTI* getDti() const { return mpDti; }
    void setDti(VxDTI* dti) { mpDti = dti; }
    const char* getDtiName() const;
    void setDtiName(const char* name);
    u32 getDtiID() const;
    void setDtiID(u32 id);

    VxDTI* mpDti = nullptr;
};

// What the collision arrays hold; its class record creates nothing.
class VxArrayElement : public VxObject {
    VX_DTI_DECLARE(VxArrayElement)
};

class VxArrayEx : public VxArray {
    VX_DTI_DECLARE(VxArrayEx)

public:
    VxArrayEx() = default;

    // Index below the length: a null entry takes the object in place,
    // otherwise the later entries move up by one. An index at or past the
    // length appends.
    void insert(u32 index, VxObject* object);
    // The "mLength" setter: lowering the length of an owning array deletes
    // the dropped elements from the last one backwards; raising it with
    // mCreateOnGrow set and a class in mArrayDTI appends one new object of
    // that class per missing entry (null where creation fails); then the
    // length is set.
    void setLength(u32 length);
    // Appends, doubling the storage (at least 16 entries) when full, so a
    // long run of appends copies each entry only a few times. False, with
    // the array unchanged, when the storage cannot grow.
    bool tryPush(VxObject* object);
    // Doubles the storage (at least 16 entries); false, unchanged, when it
    // cannot.
    bool tryGrow();
    // Removes and returns the last element; null when empty.
    VxObject* pop() { return mLength ? releaseLast() : nullptr; }

    // The element slots as the "mpArray" listing reaches them: setElement
    // stores the pointer (nothing is deleted), getElement returns it. An
    // index at or past the length is ignored and reads null.
    virtual void setElement(VxObject* element, u32 index);
    virtual VxObject* getElement(u32 index) const;

    // The class name of element 0, "" when the array is empty or element 0
    // is null.
    const char* getArrayDTIName() const;

    // "mAutoDelete", "mLength" (through setLength; not saved), "ArrayDTI"
    // (the text above; not saved) and "mpArray" (the elements, their count
    // through setLength).
    void registerProperties(VxPropertyList* list) override;

    VxDtiObject mArrayDTI;
    bool mCreateOnGrow = false;

private:
    VxObject* releaseLast() {
        VxObject* last = mpArray[--mLength];
        mpArray[mLength] = nullptr;
        return last;
    }
    bool getAutoDelete() const { return mAutoDelete; }
    void setAutoDelete(bool on) { mAutoDelete = on; }
    // The text is not kept: the name always comes from element 0.
    void setArrayDTIName(const char*) {}
    // Storage for at least the capacity; false, unchanged, when it cannot be
    // had.
    bool tryReserve(u32 capacity);
    // The element count of "mpArray", which may come from a file: an owning
    // array first deletes what it holds; then setLength, once the slots are
    // had; false, unchanged, when they cannot be.
    bool setElementCount(u32 length);
};

}  // namespace VxCollisionUtil
