#pragma once
// Property records: one record names one field, array of fields or command
// of one object, gives its type code and attribute bits, and says how to
// reach the value: at a member address, or through functions of the owner.
//
// Functions of the owner are stored type-erased, as plain function pointers
// with the fixed signatures below (GetFn, SetFn, CountFn, ResizeFn, EventFn,
// Event32Fn). Classes do not write these by hand: the add helpers of
// VxPropertyList (engine/core/VxPropertyList.h) take the owner's member
// functions as template arguments and generate the thunks, checking at
// compile time that the member functions' value type fits the type code:
//
//     void cFoo::registerProperties(VxPropertyList* list) {
//         cBase::registerProperties(list);
//         list->addMember<VX_TYPE_F32>(this, "mSpeed", &mSpeed);
//         list->addMemberArray<VX_TYPE_U32>(this, "mTable", mTable, VxProperty::ATTR_READONLY);
//         list->addAccessor<VX_TYPE_U64, &cFoo::getTotal>(this, "Total", VxProperty::ATTR_READONLY);
//         list->addAccessor<VX_TYPE_U32, &cFoo::getMap, &cFoo::setMap>(this, "Map");
//         list->addIndexedAccessor<VX_TYPE_CLASSREF, &cFoo::getItem, &cFoo::setItem, &cFoo::getItemCount,
//                                  &cFoo::resizeItems>(this, "mpItems");
//         list->addEvent<&cFoo::rebuild>(this, "Rebuild");
//         list->addEvent32<&cFoo::stabilize>(this, "Stabilize", 64);
//     }
//
// A thunk's GetFn returns a pointer to the value: either the scratch buffer
// it was given (at least kVxMaxPropertyStride bytes, or a VxProperty for the
// property types) or storage of the owner. Values cross the erased
// signatures in their in-memory form: scalars as themselves, text as
// `const char*`, objects as `VxObject*`, compounds as their bytes.
//
// Reading and writing values (the typed getters and setters, conversions,
// copies between records, commands) check the type code: an operation given
// a record of a type it does not serve refuses (false, 0, null or the empty
// text) and writes nothing. Indexes at or past a member array's count are
// refused the same way.

#include <type_traits>

#include "engine/base/VxTypes.h"
#include "engine/core/VxPropertyType.h"

class VxObject;
class VxDTI;
class VxString;
class VxPropertyList;
struct VxVector4;
struct VxMatrix;

class VxProperty {
public:
    // Type-erased functions of the owner; `index` is 0 for a property that is
    // not indexed.
    using GetFn = const void* (*)(VxObject* owner, void* scratch, u32 index);
    using SetFn = void (*)(VxObject* owner, const void* value, u32 index);
    using CountFn = u32 (*)(VxObject* owner);
    // False when the owner cannot take the new count (its storage cannot
    // be had); the owner is then left as it was, or empty.
    using ResizeFn = bool (*)(VxObject* owner, u32 count);
    using EventFn = void (*)(VxObject* owner);
    using Event32Fn = void (*)(VxObject* owner, u32 argument);

    // Attribute bits (the value above the type code).
    static constexpr u32 ATTR_READONLY = 0x0001;
    static constexpr u32 ATTR_NOSAVE = 0x0002;
    static constexpr u32 ATTR_NOBIND = 0x0008;  // left out of the wind parameter binder; set on commands
    static constexpr u32 ATTR_REFERENCE = 0x0010;  // back pointer: saved as a reference, not followed
    static constexpr u32 ATTR_INDEXED = 0x0020;
    static constexpr u32 ATTR_ACCESSOR = 0x0080;
    static constexpr u32 ATTR_CONFIG = 0x0100;  // configuration property
    static constexpr u32 ATTR_NOGUI = 0x0200;  // left out of the GUI's bindable properties
    static constexpr u32 ATTR_SCENE = 0x0400;  // saved in scene mode even when configuration
    static constexpr u32 ATTR_RESOURCE_FLAG = 0x1000;  // resource requests add request flag 0x0040
    static constexpr u32 ATTR_NODESC = 0x2000;  // left out of the class descriptions of the writers

    static constexpr u32 kTypeMask = 0xFFFF;
    static constexpr u32 kAttrShift = 16;

    // Record initialisers. Each fills every field (links and index 0).
    void initMember(VxObject* owner, u32 type, const char* name, void* address, u32 attr, u32 count);
    void initS32(VxObject* owner, const char* name, s32* address, u32 attr, u32 count);
    // ATTR_ACCESSOR is always added.
    void initAccessor(VxObject* owner, u32 type, const char* name, GetFn getter, SetFn setter, u32 attr, CountFn count,
                      ResizeFn resize);
    // Type code 128 + the slot of the first custom type named `typeName`, else 128.
    void initCustom(VxObject* owner, const char* name, const char* typeName, void* address, u32 attr, u32 count);
    void initAccessorCustom(VxObject* owner, const char* name, const char* typeName, GetFn getter, SetFn setter,
                            u32 attr, CountFn count, ResizeFn resize);
    void initEvent(VxObject* owner, const char* name, EventFn function, u32 attr);
    void initEvent32(VxObject* owner, const char* name, Event32Fn function, u32 argument, u32 attr);
    // Menu structure records (group, pagebegin, pageend, groupend) and other
    // records without a value.
    void initMarker(u32 type, const char* name, u32 attr);

    u32 getType() const { return mFlags & kTypeMask; }
    u32 getAttr() const { return mFlags >> kAttrShift; }
    void setAttr(u32 attr) { mFlags = (mFlags & kTypeMask) | (attr << kAttrShift); }
    bool hasAttr(u32 bits) const { return (getAttr() & bits) != 0; }
    bool isAccessor() const { return hasAttr(ATTR_ACCESSOR); }
    bool isIndexed() const { return hasAttr(ATTR_INDEXED); }
    bool isCustom() const { return getType() >= VX_TYPE_CUSTOM; }
    // An accessor array whose owner takes new element counts.
    bool isResizable() const { return isAccessor() && isIndexed() && mpResize != nullptr; }
    const char* getName() const { return mName; }
    VxObject* getOwner() const { return mpOwner; }
    u32 getIndex() const { return mIndex; }
    void setIndex(u32 index) { mIndex = index; }
    VxProperty* getPrev() const { return mpPrev; }
    VxProperty* getNext() const { return mpNext; }

    // Type table of the record's code.
    u32 getSize() const { return vxPropertyTypeWidth(getType()); }
    const char* getTypeName() const { return vxPropertyTypeName(getType()); }
    static u32 getTypeByName(const char* name) { return vxPropertyTypeByName(name); }

    // ---- Value access (every operation addresses the current index) ----

    // Scalars. Getters return 0 (null, the empty text) for a type they do
    // not serve, a missing value or a refused index; setters return false
    // and write nothing.
    u8 getU8() const;  // bool, u8, s8
    u16 getU16() const;  // u16, s16
    u32 getU32() const;  // u32, s32
    u64 getU64() const;  // u64, s64
    f32 getF32() const;
    f64 getF64() const;
    bool setU8(u8 value);
    bool setU16(u16 value);
    bool setU32(u32 value);
    bool setU64(u64 value);
    bool setF32(f32 value);
    bool setF64(f64 value);

    // string and cstring: the text; never null.
    const char* getString() const;
    // string: shares the string's buffer (reference counted); cstring: stores
    // the string's text pointer, so the string must outlive the member's
    // use of it; accessor: the setter gets the text.
    bool setString(const VxString& value);
    // string: a new buffer holding the text; cstring: stores the pointer
    // (the caller keeps the text alive); accessor: the setter gets the text.
    bool setCString(const char* text);

    // class: the embedded object (or the accessor's result); classref: the
    // object pointed at. Null when there is none.
    VxObject* getObject() const;
    // classref members and class/classref accessors. An embedded object
    // cannot be replaced: false for a class member. Like an accessor's
    // setter, a classref member refuses an object that is not of the class
    // it points to.
    bool setObject(VxObject* object);

    // 4-byte values: color, plane_xz (getColor); rangeu16 (getRangeU16);
    // setColor stores the four bytes for all three.
    u32 getColor() const;
    bool getRangeU16(u16 (&out)[2]) const;
    bool setColor(u32 value);

    // Compound values copied to and from caller buffers (any plain type of
    // the value's size, checked at compile time: VxVector4 for 16-byte
    // values, the shape records, float or s32 arrays). Member getters give w
    // words as 0 and member setters store them as 0. Types served:
    //   getPoint: point, size, time, float2, easecurve, variable; setPoint: point, size
    //   setFloat2: time, float2, easecurve, variable, range, rangef
    //   getRange: range; getRangeF: rangef, pointf, sizef
    //   getVector2: vector2; setVector2: vector2, pointf, sizef
    //   get/setFloat3: float3; get/setVector3: vector3
    //   getFloat4: float4; setFloat4: float4, sphere
    //   getPlane: Plane, sphere; setPlane: Plane, ray_y; getRayY: ray_y
    //   getRect: rect, rectf; setRect: rect, rectf, vector4, quaternion; getVector4: vector4, quaternion
    //   getLine: line, linesegment, ray; setLine: those and aabb, ellpsoid; getAabb: aabb, ellpsoid
    //   get/setCapsule: capsule, cylinder; get/setTriangle; get/setObb
    //   get/setCone: cone, torus, rect3d; get/setHermiteCurve; get/setLineSegment4: linesegment4, aabb4
    //   get/setOscillator; get/setRect3dXZ; get/setRect3dCollision
    template <class T>
    bool getPoint(T& out) const {
        return getCompoundT<kOpGetPoint>(out);
    }
    template <class T>
    bool setPoint(const T& in) {
        return setCompoundT<kOpSetPoint>(in);
    }
    template <class T>
    bool setFloat2(const T& in) {
        return setCompoundT<kOpSetFloat2>(in);
    }
    template <class T>
    bool getRange(T& out) const {
        return getCompoundT<kOpGetRange>(out);
    }
    template <class T>
    bool getRangeF(T& out) const {
        return getCompoundT<kOpGetRangeF>(out);
    }
    template <class T>
    bool getVector2(T& out) const {
        return getCompoundT<kOpGetVector2>(out);
    }
    template <class T>
    bool setVector2(const T& in) {
        return setCompoundT<kOpSetVector2>(in);
    }
    template <class T>
    bool getFloat3(T& out) const {
        return getCompoundT<kOpFloat3>(out);
    }
    template <class T>
    bool setFloat3(const T& in) {
        return setCompoundT<kOpFloat3>(in);
    }
    template <class T>
    bool getVector3(T& out) const {
        return getCompoundT<kOpVector3>(out);
    }
    template <class T>
    bool setVector3(const T& in) {
        return setCompoundT<kOpVector3>(in);
    }
    template <class T>
    bool getFloat4(T& out) const {
        return getCompoundT<kOpGetFloat4>(out);
    }
    template <class T>
    bool setFloat4(const T& in) {
        return setCompoundT<kOpSetFloat4>(in);
    }
    template <class T>
    bool getPlane(T& out) const {
        return getCompoundT<kOpGetPlane>(out);
    }
    template <class T>
    bool setPlane(const T& in) {
        return setCompoundT<kOpSetPlane>(in);
    }
    template <class T>
    bool getRayY(T& out) const {
        return getCompoundT<kOpGetRayY>(out);
    }
    template <class T>
    bool getRect(T& out) const {
        return getCompoundT<kOpGetRect>(out);
    }
    template <class T>
    bool setRect(const T& in) {
        return setCompoundT<kOpSetRect>(in);
    }
    template <class T>
    bool getVector4(T& out) const {
        return getCompoundT<kOpGetVector4>(out);
    }
    template <class T>
    bool getLine(T& out) const {
        return getCompoundT<kOpGetLine>(out);
    }
    template <class T>
    bool setLine(const T& in) {
        return setCompoundT<kOpSetLine>(in);
    }
    template <class T>
    bool getAabb(T& out) const {
        return getCompoundT<kOpGetAabb>(out);
    }
    template <class T>
    bool getCapsule(T& out) const {
        return getCompoundT<kOpCapsule>(out);
    }
    template <class T>
    bool setCapsule(const T& in) {
        return setCompoundT<kOpCapsule>(in);
    }
    template <class T>
    bool getTriangle(T& out) const {
        return getCompoundT<kOpTriangle>(out);
    }
    template <class T>
    bool setTriangle(const T& in) {
        return setCompoundT<kOpTriangle>(in);
    }
    template <class T>
    bool getObb(T& out) const {
        return getCompoundT<kOpObb>(out);
    }
    template <class T>
    bool setObb(const T& in) {
        return setCompoundT<kOpObb>(in);
    }
    template <class T>
    bool getCone(T& out) const {
        return getCompoundT<kOpCone>(out);
    }
    template <class T>
    bool setCone(const T& in) {
        return setCompoundT<kOpCone>(in);
    }
    template <class T>
    bool getHermiteCurve(T& out) const {
        return getCompoundT<kOpHermiteCurve>(out);
    }
    template <class T>
    bool setHermiteCurve(const T& in) {
        return setCompoundT<kOpHermiteCurve>(in);
    }
    template <class T>
    bool getLineSegment4(T& out) const {
        return getCompoundT<kOpLineSegment4>(out);
    }
    template <class T>
    bool setLineSegment4(const T& in) {
        return setCompoundT<kOpLineSegment4>(in);
    }
    template <class T>
    bool getOscillator(T& out) const {
        return getCompoundT<kOpOscillator>(out);
    }
    template <class T>
    bool setOscillator(const T& in) {
        return setCompoundT<kOpOscillator>(in);
    }
    template <class T>
    bool getRect3dXZ(T& out) const {
        return getCompoundT<kOpRect3dXZ>(out);
    }
    template <class T>
    bool setRect3dXZ(const T& in) {
        return setCompoundT<kOpRect3dXZ>(in);
    }
    template <class T>
    bool getRect3dCollision(T& out) const {
        return getCompoundT<kOpRect3dCollision>(out);
    }
    template <class T>
    bool setRect3dCollision(const T& in) {
        return setCompoundT<kOpRect3dCollision>(in);
    }

    // Any type with a fixed stride, by its bytes; `size` must equal the stride.
    bool getValue(void* out, u32 size) const;
    bool setValue(const void* in, u32 size);

    // matrix44, float4x4, hermitecurve, float3x3, float4x3, float3x4 and
    // matrix33 as a 4x4 matrix. getMatrix gives the identity (and false) for
    // any other type; setMatrix leaves other types unchanged (false).
    bool getMatrix(VxMatrix& out) const;
    bool setMatrix(const VxMatrix& in);

    // property: the index-th record of the array at the member address;
    // propertylist: the index-th record (registration order) of the list at
    // the member address; accessor: the getter's record.
    bool getProperty(VxProperty& out) const;
    bool setProperty(const VxProperty& in);

    // Element count: member: the count field; accessor: the count function's
    // result (0 without one).
    u32 getCount() const;
    // accessor: the resize function (false without one, or when the owner
    // cannot take the count); commands: the count field takes n; other
    // members: n is stored only when it does not exceed the count.
    bool setCount(u32 count);
    // event: function(owner); event32: function(owner, argument); false for
    // any other record.
    bool invoke();

    // ---- Conversions ----
    // bool, u8 zero-extended; s8, s16 sign-extended; u16 zero-extended;
    // 32-bit as is; 64-bit truncated; floats truncated toward zero; others 0.
    s32 getInteger() const;
    // bool stores value != 0; 8/16-bit the low bits; 64-bit sign-extended;
    // floats the converted value. False (unchanged) for other types.
    bool setInteger(s32 value);
    // f32 stores x, f64 x widened; false (unchanged) for other types.
    bool setFloat(f32 value);
    // Four floats: color channels / 255; vector3 with w 0; vector4, float4,
    // sphere as stored; float2, vector2, easecurve as (x, y, 0, 0); float3
    // as (x, y, z, 0); ranges as (minimum, minimum + length, 0, 0); any
    // other type (0, 0, 0, 0) and false.
    bool getAsFloat4(VxVector4& out) const;
    // The inverse for the same types (colour channels above 1 give 255;
    // ranges are rebuilt from two ends); other types unchanged (false).
    bool setFromFloat4(const VxVector4& in);

    // Copies the value of `source` into this record. Nothing (false) when
    // this is an accessor without a setter, the type codes differ, or the
    // code is one that is not copied (undefined, classref, commands, menu
    // structure, enumlist, event64, custom codes above 128). A class member
    // (an embedded object) is left unchanged.
    bool copyFrom(const VxProperty& source);

    // Fields, in record order. Pointers and functions are 64-bit wide.
    const char* mName;
    u32 mFlags;  // type code in bits 0-15, attribute bits in bits 16-31
    VxObject* mpOwner;
    union {
        void* mpAddress;  // member properties: element 0
        GetFn mpGetter;  // accessor properties
        EventFn mpEvent;  // event
        Event32Fn mpEvent32;  // event32
    };
    union {
        u32 mCount;  // member arrays: declared element count; other members 0
        u32 mArgument;  // event32: its argument (setCount on a command stores here)
        CountFn mpCountFn;  // accessor properties (may be null)
    };
    SetFn mpSetter;
    union {
        ResizeFn mpResize;  // accessor arrays: sets a new element count
        const VxDTI* mpPointee;  // classref members: the class the member points to (null: any)
    };
    u32 mIndex;
    VxProperty* mpPrev;  // toward newer records
    VxProperty* mpNext;  // toward older records

private:
    enum CompoundOp : u32 {
        kOpGetPoint,
        kOpSetPoint,
        kOpSetFloat2,
        kOpGetRange,
        kOpGetRangeF,
        kOpGetVector2,
        kOpSetVector2,
        kOpFloat3,
        kOpVector3,
        kOpGetFloat4,
        kOpSetFloat4,
        kOpGetPlane,
        kOpSetPlane,
        kOpGetRayY,
        kOpGetRect,
        kOpSetRect,
        kOpGetVector4,
        kOpGetLine,
        kOpSetLine,
        kOpGetAabb,
        kOpCapsule,
        kOpTriangle,
        kOpObb,
        kOpCone,
        kOpHermiteCurve,
        kOpLineSegment4,
        kOpOscillator,
        kOpRect3dXZ,
        kOpRect3dCollision,
    };
    // Bytes of the value each operation exchanges (all its types share it).
    static constexpr u32 kOpSize[] = {8,  8,  8,  8,  8,  8,  8,  12, 16, 16, 16, 16, 16, 16, 16,
                                      16, 16, 32, 32, 32, 48, 48, 80, 32, 64, 96, 48, 48, 160};
    template <CompoundOp Op, class T>
    static constexpr void checkBuffer() {
        static_assert(std::is_trivially_copyable_v<T>, "value buffers are plain bytes");
        static_assert(sizeof(T) == kOpSize[Op], "the buffer does not have the size of the value");
    }
    template <CompoundOp Op, class T>
    bool getCompoundT(T& out) const {
        checkBuffer<Op, T>();
        return getCompound(Op, &out, sizeof(T));
    }
    template <CompoundOp Op, class T>
    bool setCompoundT(const T& in) {
        checkBuffer<Op, T>();
        return setCompound(Op, &in, sizeof(T));
    }
    bool getCompound(CompoundOp op, void* out, u32 size) const;
    bool setCompound(CompoundOp op, const void* in, u32 size);

    friend class VxPropertyAccess;
};
