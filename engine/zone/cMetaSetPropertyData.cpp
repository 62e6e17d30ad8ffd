/*
 * Holds the values of one named, typed property in a raw buffer and moves them between that
 * buffer, a live object's property and the property list under which the datum itself is read and
 * written. Name, type and count come first and the buffer follows on the first write, so a datum
 * can have a count and no values. While an object is bound, the value thunks go to its property of
 * the same name and type and fall back on the buffer when it has none; the element accessors touch
 * only the buffer. Class references are stored as positions, so they need the object table to
 * become objects.
 */
#include "engine/zone/cMetaSetPropertyData.h"

#include <cstring>
#include <new>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxArray.h"
#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(cMetaSetPropertyData, VxObject, 0);

namespace {

// Plain values can be copied as bytes. The string type lies inside the first range and is taken
// out, because its slots hold VxString objects that must be constructed and destroyed.
bool isPlainType(u32 type) {
    return (type >= VX_TYPE_BOOL && type <= VX_TYPE_QUATERNION && type != VX_TYPE_STRING) ||
        (type >= VX_TYPE_TIME && type <= VX_TYPE_HERMITECURVE);
}

// Linear search; the lowest position wins when the object is in the table twice. A missing table,
// a null object and an unknown object all give -1, the value that an unset reference has.
s32 positionIn(const VxArray* table, const VxObject* object) {
    if (!table || !object) return -1;
    for (u32 i = 0, n = table->getLength(); i < n; ++i) {
        if (table->get(i) == object) return static_cast<s32>(i);
    }
    return -1;
}

}  // namespace

cMetaSetPropertyData::~cMetaSetPropertyData() { freeValues(); }

void* cMetaSetPropertyData::getLinkedObject(void* key) { return mpBound ? mpBound->getLinkedObject(key) : nullptr; }

void cMetaSetPropertyData::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_STRING>(this, "mName", &mName);
    list->addMember<VX_TYPE_U32>(this, "mType", &mType);
    list->addMember<VX_TYPE_U32>(this, "mCount", &mCount);
    // The view under the property's own name repeats values that are already listed, so it is
    // marked read-only and left out of saving.
    constexpr u32 kView = VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE;
    if (mType == VX_TYPE_CLASSREF) {
        VxProperty p;
        p.initAccessor(this, VX_TYPE_S32, "classref", &thunkGetPosition, &thunkSetPosition, VxProperty::ATTR_INDEXED,
                       &thunkCount, &thunkResize);
        list->add(p);
        addValueProperty(list, VX_TYPE_CLASSREF, mName.getText(), kView, true);
    } else if (mType != 0) {
        // Always indexed: the object reader meets a datum with type 0, whose
        // listing is indexed, and matches elements to it by form.
        addValueProperty(list, mType, vxPropertyTypeName(mType), 0, true);
        // A datum with a count of 1 shows its view as a single value, one with a count of 2 or
        // more as an array.
        addValueProperty(list, mType, mName.getText(), kView, mCount > 1);
    } else {
        static constexpr u32 kTypes[] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 15, 16, 17, 18,
                                         19, 37, 38, 39, 20, 21, 22, 33, 34, 35, 36, 40, 41, 42, 43,
                                         44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 14};
        for (u32 type : kTypes) addValueProperty(list, type, vxPropertyTypeName(type), 0, true);
        VxProperty p;
        p.initAccessor(this, VX_TYPE_S32, "classref", &thunkGetPosition, &thunkSetPosition, VxProperty::ATTR_INDEXED,
                       &thunkCount, &thunkResize);
        list->add(p);
    }
}

void cMetaSetPropertyData::addValueProperty(VxPropertyList* list, u32 type, const char* name, u32 attr, bool indexed) {
    VxProperty p;
    p.initAccessor(this, type, name, &thunkGet, &thunkSet, attr | (indexed ? VxProperty::ATTR_INDEXED : 0u),
                   &thunkCount, &thunkResize);
    list->add(p);
}

// The property handed out belongs to the caller's list, so that list must outlive its use. The
// bound object lists its properties anew on each call, which makes every element read or written
// through a bound datum cost a full listing.
bool cMetaSetPropertyData::liveProperty(VxPropertyList* list, VxProperty** out, u32 index) const {
    if (!mpBound) return false;
    mpBound->registerProperties(list);
    VxProperty* p = list->find(mType, mName.getText());
    if (!p) return false;
    p->setIndex(index);
    *out = p;
    return true;
}

const void* cMetaSetPropertyData::thunkGet(VxObject* owner, void* scratch, u32 index) {
    auto* self = static_cast<cMetaSetPropertyData*>(owner);
    // Cleared up front because several paths leave it unwritten: an index past the count, a type
    // without an element size, and a plain value read before the buffer exists. These then read as
    // zero.
    std::memset(scratch, 0, kVxMaxPropertyStride);
    const u32 type = self->mType;
    if (index >= self->mCount || getElementSize(type) == 0) return scratch;
    VxPropertyList list;
    VxProperty* live = nullptr;
    if (type == VX_TYPE_STRING) {
        const char* text = self->liveProperty(&list, &live, index) ? live->getString() : self->getString(index);
        *static_cast<const char**>(scratch) = text;
    } else if (type == VX_TYPE_CLASSREF) {
        VxObject* object = self->liveProperty(&list, &live, index) ? live->getObject() : self->getObject(index);
        *static_cast<VxObject**>(scratch) = object;
    } else if (self->liveProperty(&list, &live, index)) {
        live->getValue(scratch, getElementSize(type));
    } else {
        self->getValue(index, scratch, getElementSize(type));
    }
    return scratch;
}

// A write through a bound object changes that object alone; the buffer keeps its old values until
// capture() runs. Without a live property the setters below write to the buffer and make it if
// needed.
void cMetaSetPropertyData::thunkSet(VxObject* owner, const void* value, u32 index) {
    auto* self = static_cast<cMetaSetPropertyData*>(owner);
    const u32 type = self->mType;
    if (index >= self->mCount || getElementSize(type) == 0) return;
    VxPropertyList list;
    VxProperty* live = nullptr;
    const bool bound = self->liveProperty(&list, &live, index);
    if (type == VX_TYPE_STRING) {
        const char* text = *static_cast<const char* const*>(value);
        if (bound) {
            live->setCString(text);
        } else {
            self->setString(index, text);
        }
    } else if (type == VX_TYPE_CLASSREF) {
        VxObject* object = *static_cast<VxObject* const*>(value);
        if (bound) {
            live->setObject(object);
        } else {
            self->setObject(index, object);
        }
    } else if (bound) {
        live->setValue(value, getElementSize(type));
    } else {
        self->setValue(index, value, getElementSize(type));
    }
}

// Positions come from the buffer even while an object is bound, so they are only as recent as the
// last capture() or direct write.
const void* cMetaSetPropertyData::thunkGetPosition(VxObject* owner, void* scratch, u32 index) {
    const s32 position = static_cast<cMetaSetPropertyData*>(owner)->getPosition(index);
    std::memcpy(scratch, &position, 4);
    return scratch;
}

void cMetaSetPropertyData::thunkSetPosition(VxObject* owner, const void* value, u32 index) {
    s32 position;
    std::memcpy(&position, value, 4);
    static_cast<cMetaSetPropertyData*>(owner)->setPosition(index, position);
}

u32 cMetaSetPropertyData::thunkCount(VxObject* owner) { return static_cast<cMetaSetPropertyData*>(owner)->mCount; }

bool cMetaSetPropertyData::thunkResize(VxObject* owner, u32 count) {
    static_cast<cMetaSetPropertyData*>(owner)->setCount(count);
    return true;
}

// A class reference takes 4 bytes, the size of its s32 position and not of a pointer. The result 0
// also serves setup(), the thunks and makeBuffer() as the test for a type that cannot be stored.
u32 cMetaSetPropertyData::getElementSize(u32 type) {
    if (type == VX_TYPE_CLASSREF) return 4;
    if (type == VX_TYPE_STRING) return static_cast<u32>(sizeof(VxString));
    if (isPlainType(type)) return vxPropertyStride(type);
    return 0;
}

bool cMetaSetPropertyData::setup(const char* name, u32 type, u32 count) {
    // Must run before mType and mCount change: the old type decides whether the slots need
    // destructors, and the old count how many.
    freeValues();
    mName = name ? name : "";
    if (getElementSize(type) == 0) {
        mType = 0;
        mCount = 0;
        return false;
    }
    mType = type;
    mCount = count;
    return true;
}

// A false result from the checks after setup() leaves the new name, type and count in place
// without a buffer. A count of 0 also ends in false, since makeBuffer() makes no buffer of size
// zero.
bool cMetaSetPropertyData::setupValues(const char* name, u32 type, u32 count, const void* data, u32 size) {
    if (!setup(name, type, count)) return false;
    if (type == VX_TYPE_STRING) return makeBuffer();
    // Multiplied in 64 bits so that a huge count cannot wrap to a matching size: 0x40000000
    // elements of 16 bytes need 0x400000000 bytes, whose low 32 bits are 0 and would equal a size
    // of 0.
    const u64 need = static_cast<u64>(getElementSize(type)) * count;
    if (need != size || (size != 0 && !data)) return false;
    if (!makeBuffer()) return false;
    if (size) std::memcpy(mpValues, data, size);
    return true;
}

void cMetaSetPropertyData::setCount(u32 count) {
    // Setting the same count again keeps the values; any other count drops them all, with no
    // carrying over of the elements that would still fit.
    if (count == mCount) return;
    freeValues();
    mCount = count;
}

// Type and count stay as they are, so the next write makes a fresh buffer of the same layout.
void cMetaSetPropertyData::freeValues() {
    if (!mpValues) return;
    if (mType == VX_TYPE_STRING) {
        for (u32 i = 0; i < mCount; ++i) reinterpret_cast<VxString*>(slot(i))->~VxString();
    }
    DTI.getAllocator()->free(mpValues);
    mpValues = nullptr;
    mValueSize = 0;
}

bool cMetaSetPropertyData::makeBuffer() {
    if (mpValues) return true;
    const u32 element = getElementSize(mType);
    const u64 size = static_cast<u64>(element) * mCount;
    // The upper limit keeps the casts to u32 below exact.
    if (element == 0 || size == 0 || size > 0x7FFFFFFFu) return false;
    mpValues = static_cast<u8*>(DTI.getAllocator()->alloc(static_cast<u32>(size), 16));
    if (!mpValues) return false;
    mValueSize = static_cast<u32>(size);
    // Each kind gets a valid start value: constructed handles, so that later assignments and
    // destructors meet real strings; bytes of 0xFF, which read as -1 in an s32; zero bytes for
    // plain values.
    if (mType == VX_TYPE_STRING) {
        for (u32 i = 0; i < mCount; ++i) new (slot(i)) VxString();
    } else if (mType == VX_TYPE_CLASSREF) {
        std::memset(mpValues, 0xFF, mValueSize);
    } else {
        std::memset(mpValues, 0, mValueSize);
    }
    return true;
}

// Checks nothing: the caller makes sure that the buffer exists and the index is below mCount. For
// class references index 3 begins at byte 12.
u8* cMetaSetPropertyData::slot(u32 index) const {
    return mpValues + static_cast<size_t>(index) * getElementSize(mType);
}

s32 cMetaSetPropertyData::getPosition(u32 index) const {
    if (mType != VX_TYPE_CLASSREF || !mpValues || index >= mCount) return -1;
    s32 position;
    std::memcpy(&position, slot(index), 4);
    return position;
}

bool cMetaSetPropertyData::setPosition(u32 index, s32 position) {
    // The index is tested before makeBuffer(), so a refused write allocates nothing. The position
    // itself is stored unchecked; applyTo() compares it with the table's length when it is used.
    if (mType != VX_TYPE_CLASSREF || index >= mCount || !makeBuffer()) return false;
    std::memcpy(slot(index), &position, 4);
    return true;
}

const char* cMetaSetPropertyData::getString(u32 index) const {
    if (mType != VX_TYPE_STRING || !mpValues || index >= mCount) return "";
    return reinterpret_cast<const VxString*>(slot(index))->getText();
}

bool cMetaSetPropertyData::setString(u32 index, const char* text) {
    if (mType != VX_TYPE_STRING || index >= mCount || !makeBuffer()) return false;
    *reinterpret_cast<VxString*>(slot(index)) = text ? text : "";
    return true;
}

// On false the output is left untouched, which thunkGet() relies on with its cleared scratch.
bool cMetaSetPropertyData::getValue(u32 index, void* out, u32 size) const {
    if (!isPlainType(mType) || !mpValues || index >= mCount || size != getElementSize(mType)) return false;
    std::memcpy(out, slot(index), size);
    return true;
}

bool cMetaSetPropertyData::setValue(u32 index, const void* in, u32 size) {
    if (!isPlainType(mType) || index >= mCount || size != getElementSize(mType) || !makeBuffer()) return false;
    std::memcpy(slot(index), in, size);
    return true;
}

VxObject* cMetaSetPropertyData::getObject(u32 index) const {
    const s32 position = getPosition(index);
    // The sign is tested before the cast, which would turn -1 into 0xFFFFFFFF.
    if (position < 0 || !mpObjectTable) return nullptr;
    return mpObjectTable->get(static_cast<u32>(position));
}

// Null is refused like an unknown object; setPosition() with -1 is the way to clear a reference.
bool cMetaSetPropertyData::setObject(u32 index, VxObject* object) {
    const s32 position = positionIn(mpObjectTable, object);
    if (position < 0) return false;
    return setPosition(index, position);
}

// Steps the property's own index through the elements and puts it back at the end, so the caller's
// property comes back pointing where it did. It makes no buffer itself; capture() does that first.
bool cMetaSetPropertyData::readFrom(VxProperty& property) {
    if (!mpValues || property.getType() != mType) return false;
    const u32 saved = property.getIndex();
    u8 scratch[kVxMaxPropertyStride];
    for (u32 i = 0; i < mCount; ++i) {
        property.setIndex(i);
        if (mType == VX_TYPE_STRING) {
            *reinterpret_cast<VxString*>(slot(i)) = property.getString();
        } else if (mType == VX_TYPE_CLASSREF) {
            // An object that is not in the table is stored as -1, so its identity is lost here.
            const s32 position = positionIn(mpObjectTable, property.getObject());
            std::memcpy(slot(i), &position, 4);
        } else if (property.getValue(scratch, getElementSize(mType))) {
            // Copied only after a successful read, so an element that cannot be read keeps its
            // stored bytes.
            std::memcpy(slot(i), scratch, getElementSize(mType));
        }
    }
    property.setIndex(saved);
    return true;
}

bool cMetaSetPropertyData::applyTo(VxProperty& property) {
    if (!mpValues || property.getType() != mType) return false;
    const u32 saved = property.getIndex();
    for (u32 i = 0; i < mCount; ++i) {
        property.setIndex(i);
        if (mType == VX_TYPE_STRING) {
            property.setString(*reinterpret_cast<const VxString*>(slot(i)));
        } else if (mType == VX_TYPE_CLASSREF) {
            const s32 position = getPosition(i);
            // A reference without a valid position is skipped, not set to null, so the target
            // keeps the object it has. With 5 objects in the table position 4 is applied and
            // position 5 skipped.
            if (mpObjectTable && position >= 0 && static_cast<u32>(position) < mpObjectTable->getLength()) {
                property.setObject(mpObjectTable->get(static_cast<u32>(position)));
            }
        } else {
            property.setValue(slot(i), getElementSize(mType));
        }
    }
    property.setIndex(saved);
    return true;
}

bool cMetaSetPropertyData::applyToObject(VxObject* object) {
    if (!object) return false;
    VxPropertyList list;
    object->registerProperties(&list);
    VxProperty* property = list.find(mType, mName.getText());
    return property && applyTo(*property);
}

void cMetaSetPropertyData::capture() {
    // The buffer must exist before readFrom(), which refuses to work without one. If the object
    // has no matching property, a buffer made here keeps its start values.
    if (!mpBound || !makeBuffer()) return;
    VxPropertyList list;
    mpBound->registerProperties(&list);
    if (VxProperty* property = list.find(mType, mName.getText())) readFrom(*property);
}

void cMetaSetPropertyData::bind(VxObject* object) {
    // Reads through mpBound, so it has to come before the pointer is replaced, and the old object
    // must still be alive at this point. Binding null therefore leaves its last values in the
    // buffer.
    if (mpBound) capture();
    mpBound = object;
}
