#pragma once
// The stored values of one property of an object that a meta set describes:
// the property's name, type code and values. A datum applies its values to a
// live object's property of the same name and type, reads them back from it,
// and can be bound to a live object so that capture() refreshes the values
// from it. Used on the thread that owns the meta set.
//
// Value storage: plain types hold `mCount` values of the property system's
// in-memory stride back to back; strings hold VxString handles; class
// references hold s32 positions in the object table (-1: none). Resource
// references are not carried by this build (setType refuses them).

#include "engine/core/VxObject.h"
#include "engine/core/VxString.h"

class VxArray;
class VxProperty;

class cMetaSetPropertyData : public VxObject {
    VX_DTI_DECLARE(cMetaSetPropertyData)

public:
    cMetaSetPropertyData() = default;
    ~cMetaSetPropertyData() override;
    cMetaSetPropertyData(const cMetaSetPropertyData&) = delete;
    cMetaSetPropertyData& operator=(const cMetaSetPropertyData&) = delete;

    // The bound object's own linked object (null when unbound).
    void* getLinkedObject(void* key) override;
    // "mName", "mType", "mCount", then the values: for a typed datum under
    // its type's name and again under mName (a view); for a datum of type 0
    // (just made by the object reader) one indexed value property per type a
    // datum can hold, so that the reader finds the one its element names.
    // Values read and write through the bound object while bound.
    void registerProperties(VxPropertyList* list) override;

    // Bytes of one stored element of the type; 0 for a type a datum cannot hold.
    static u32 getElementSize(u32 type);

    // Sets name, type and count and drops any values. False (and the datum
    // left empty) for a type a datum cannot hold.
    bool setup(const char* name, u32 type, u32 count);
    // Values from a stored binary record: strings become `count` empty
    // handles; other types copy `size` bytes, which must be exactly `count`
    // elements. False, with no values kept, when the bytes do not fit.
    bool setupValues(const char* name, u32 type, u32 count, const void* data, u32 size);

    // A new count frees the values.
    void setCount(u32 count);
    u32 getCount() const { return mCount; }
    u32 getType() const { return mType; }
    const char* getName() const { return mName.getText(); }
    bool hasValues() const { return mpValues != nullptr; }
    // The value buffer as held (null without one) and its size in bytes.
    const u8* getValueBytes(u32* size) const {
        *size = mValueSize;
        return mpValues;
    }

    // Element access on the buffer (the buffer is made on first write; class
    // reference buffers start filled with -1). Reads outside the count give 0.
    s32 getPosition(u32 index) const;
    bool setPosition(u32 index, s32 position);
    const char* getString(u32 index) const;
    bool setString(u32 index, const char* text);
    // Plain values by their bytes (size must be the type's stride).
    bool getValue(u32 index, void* out, u32 size) const;
    bool setValue(u32 index, const void* in, u32 size);
    // Class reference element as an object of the table (null outside it).
    VxObject* getObject(u32 index) const;
    // Stores the object's position in the table; false when it is not there.
    bool setObject(u32 index, VxObject* object);

    // Copy the values from or into the property, element by element; nothing
    // (false) without a value buffer or when the property's type differs.
    bool readFrom(VxProperty& property);
    bool applyTo(VxProperty& property);
    // Applies to the object's property of the same name and type; false when
    // it has none.
    bool applyToObject(VxObject* object);

    // When bound, reads the current values from the bound object.
    void capture();
    // Captures from the old object first, then binds the new one (or none).
    void bind(VxObject* object);
    VxObject* getBound() const { return mpBound; }

    void setObjectTable(VxArray* table) { mpObjectTable = table; }
    VxArray* getObjectTable() const { return mpObjectTable; }

    VxString mName;
    u32 mType = 0;
    u32 mCount = 0;

private:
    static const void* thunkGet(VxObject* owner, void* scratch, u32 index);
    static void thunkSet(VxObject* owner, const void* value, u32 index);
    static const void* thunkGetPosition(VxObject* owner, void* scratch, u32 index);
    static void thunkSetPosition(VxObject* owner, const void* value, u32 index);
    static u32 thunkCount(VxObject* owner);
    static bool thunkResize(VxObject* owner, u32 count);
    // The bound object's property of this datum's name and type, at `index`.
    bool liveProperty(VxPropertyList* list, VxProperty** out, u32 index) const;
    void addValueProperty(VxPropertyList* list, u32 type, const char* name, u32 attr, bool indexed);
    bool makeBuffer();
    void freeValues();
    u8* slot(u32 index) const;

    u8* mpValues = nullptr;
    u32 mValueSize = 0;
    VxObject* mpBound = nullptr;
    VxArray* mpObjectTable = nullptr;
};
