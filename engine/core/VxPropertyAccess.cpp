// Reading and writing the values that property records designate: the
// member, accessor and indexed-accessor paths, the typed getters and
// setters, conversions, copies between records and commands.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "engine/core/VxObject.h"
#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxString.h"
#include "engine/math/VxRect.h"
#include "engine/math/VxShape.h"
#include "engine/math/VxVector.h"

// The engine's value records have the strides of their type codes.
static_assert(sizeof(VxString) == vxPropertyStride(VX_TYPE_STRING));
// The functions below move stride bytes directly between an object and a local of the engine type,
// as getAsFloat4 does with VxVector4. A size that differed from its stride would overrun that
// local or leave part of it unset, so a mismatch stops the build here.
static_assert(sizeof(VxMatrix) == vxPropertyStride(VX_TYPE_MATRIX44));
static_assert(sizeof(VxVector4) == vxPropertyStride(VX_TYPE_VECTOR4));
static_assert(sizeof(VxSphere) == vxPropertyStride(VX_TYPE_SPHERE));
static_assert(sizeof(VxPlane) == vxPropertyStride(VX_TYPE_PLANE));
static_assert(sizeof(VxRayY) == vxPropertyStride(VX_TYPE_RAY_Y));
static_assert(sizeof(VxLine) == vxPropertyStride(VX_TYPE_LINE));
static_assert(sizeof(VxLineSegment) == vxPropertyStride(VX_TYPE_LINESEGMENT));
static_assert(sizeof(VxRay) == vxPropertyStride(VX_TYPE_RAY));
static_assert(sizeof(VxAABB) == vxPropertyStride(VX_TYPE_AABB));
static_assert(sizeof(VxCapsule) == vxPropertyStride(VX_TYPE_CAPSULE));
static_assert(sizeof(VxCylinder) == vxPropertyStride(VX_TYPE_CYLINDER));
static_assert(sizeof(VxTriangle) == vxPropertyStride(VX_TYPE_TRIANGLE));
static_assert(sizeof(VxOBB) == vxPropertyStride(VX_TYPE_OBB));
static_assert(sizeof(VxRect) == vxPropertyStride(VX_TYPE_RECT));

namespace {

// How a fixed-size value lies in an object: its stride, the words that are
// w components (given as 0 by member getters, stored as 0 by member
// setters), and how many leading words member access reads and writes.
struct Layout {
    u32 stride;
    // Bit n stands for the four-byte word n, so bit 3 covers bytes 12 to 15 of the value.
    u64 wMask;
    u32 words;  // 0: the whole stride
};

// The one is 64 bits wide because the masks reach past bit 31: VX_TYPE_RECT3D_COLLISION uses bit
// 39.
constexpr u64 bit(u32 word) { return u64{1} << word; }

// Starts from the stride of the type with no mask and a full-length copy, and the switch then adds
// the exceptions. A type with a real fourth component, such as VX_TYPE_VECTOR4 or VX_TYPE_PLANE,
// must stay out of the masked cases, or member access would wipe that component.
Layout layoutOf(u32 type) {
    Layout l{vxPropertyStride(type), 0, 0};
    switch (type) {
        case VX_TYPE_VECTOR3: l.wMask = bit(3); break;
        case VX_TYPE_LINE:
        case VX_TYPE_LINESEGMENT:
        case VX_TYPE_RAY:
        case VX_TYPE_AABB:
        case VX_TYPE_ELLIPSOID:
        case VX_TYPE_CAPSULE:
        case VX_TYPE_CYLINDER: l.wMask = bit(3) | bit(7); break;
        case VX_TYPE_TRIANGLE: l.wMask = bit(3) | bit(7) | bit(11); break;
        case VX_TYPE_OBB:
            l.wMask = bit(19);  // the extents' w; the matrix is kept whole
            break;
        case VX_TYPE_RECT3D_XZ:
            // Nine words are 36 bytes. Member reads give zeros for the rest of the stride, and
            // member writes leave the object's bytes after those 36 untouched.
            l.words = 9;  // four (x, z) corners and the height
            break;
        case VX_TYPE_RECT3D_COLLISION:
            // Corners 0-3, edges and directions carry w; the plane's fourth
            // word is its offset and the lengths are plain floats.
            l.wMask = bit(3) | bit(7) | bit(11) | bit(15) | bit(23) | bit(27) | bit(35) | bit(39);
            break;
        default: break;
    }
    return l;
}

// Scratch space for accessor getters: the largest value or one record.
union alignas(16) Scratch {
    // A getter may build its value here and return this address, so the result of accessorValue
    // must be used before the Scratch goes out of scope.
    u8 bytes[kVxMaxPropertyStride];
    VxProperty record;
};

bool isCommand(u32 t) { return t == VX_TYPE_EVENT || t == VX_TYPE_EVENT32 || t == VX_TYPE_EVENT64; }

// An accessor without an index is still called with an index argument, which is then 0.
u32 accessIndex(const VxProperty& p) { return p.isIndexed() ? p.mIndex : 0; }

// Address of the addressed element of a member property, or null when
// there is no member or the index lies at or past the array's count.
u8* memberElement(const VxProperty& p, u32 stride) {
    // With an mCount of 4 and a stride of 16, mIndex 3 gives the address plus 48 and mIndex 4
    // gives null. A record that is not indexed ignores mCount and designates the address itself.
    if (!p.mpAddress) return nullptr;
    size_t index = 0;
    if (p.isIndexed()) {
        if (p.mIndex >= p.mCount) return nullptr;
        index = p.mIndex;
    }
    return static_cast<u8*>(p.mpAddress) + index * stride;
}

// The accessor getter's value (owner storage or the scratch), or null.
const void* accessorValue(const VxProperty& p, Scratch& scratch) {
    if (!p.mpGetter) return nullptr;
    // Clearing first means that a getter which fills only part of the scratch leaves zeros, not
    // stack contents, in the remainder.
    std::memset(&scratch, 0, sizeof(scratch));
    return p.mpGetter(p.mpOwner, &scratch, accessIndex(p));
}

// True means that a setter exists and was called. The setter returns nothing, so a value that it
// rejects is not reported.
bool accessorStore(const VxProperty& p, const void* value) {
    if (!p.mpSetter) return false;
    p.mpSetter(p.mpOwner, value, accessIndex(p));
    return true;
}

// Fixed-size value of the record's type into `out` (stride bytes).
bool readRaw(const VxProperty& p, void* out) {
    // A stride of 0 marks a type without a fixed-size value, and nothing is written to `out` then.
    // Callers have to check that `out` holds a full stride before they come here.
    const Layout l = layoutOf(p.getType());
    if (l.stride == 0) return false;
    if (p.isAccessor()) {
        Scratch scratch;
        const void* v = accessorValue(p, scratch);
        if (!v) return false;
        // An accessor's value is taken whole: neither the w mask nor the word limit applies on
        // this path. Callers that need a zero w, such as getAsFloat4, clear it themselves.
        std::memcpy(out, v, l.stride);
        return true;
    }
    const u8* src = memberElement(p, l.stride);
    if (!src) return false;
    const u32 bytes = l.words ? l.words * 4 : l.stride;
    // The full stride is cleared because the copy after it may be shorter, and the words past it
    // must not be left unset.
    std::memset(out, 0, l.stride);
    std::memcpy(out, src, bytes);
    auto* words = static_cast<u8*>(out);
    for (u32 w = 0; w < l.stride / 4; ++w)
        if (l.wMask & bit(w)) std::memset(words + 4 * w, 0, 4);
    return true;
}

// Fixed-size value from `in` (stride bytes) into the record's value.
bool writeRaw(const VxProperty& p, const void* in) {
    const Layout l = layoutOf(p.getType());
    if (l.stride == 0) return false;
    // The setter receives the caller's bytes as they are, with w words not cleared, unlike the
    // member path below.
    if (p.isAccessor()) return accessorStore(p, in);
    u8* dst = memberElement(p, l.stride);
    if (!dst) return false;
    const u32 bytes = l.words ? l.words * 4 : l.stride;
    // The mask is applied to a local copy because `in` belongs to the caller and must not change.
    // The bound of the loop is the number of bytes copied, so no unset word of the copy is
    // touched.
    alignas(16) u8 value[kVxMaxPropertyStride];
    std::memcpy(value, in, bytes);
    for (u32 w = 0; w < bytes / 4; ++w)
        if (l.wMask & bit(w)) std::memset(value + 4 * w, 0, 4);
    std::memcpy(dst, value, bytes);
    return true;
}

template <class T>
T readAs(const VxProperty& p) {
    // The size test comes before readRaw because readRaw writes a full stride, which would run
    // past `v` for a larger type. A failure returns a zero value, so callers can't tell it from a
    // stored zero.
    T v{};
    if (vxPropertyStride(p.getType()) != sizeof(T) || !readRaw(p, &v)) return T{};
    return v;
}

template <class T>
bool writeAs(const VxProperty& p, T v) {
    // Keeps writeRaw from reading past the end of `v` when the type of the record is wider than T.
    if (vxPropertyStride(p.getType()) != sizeof(T)) return false;
    return writeRaw(p, &v);
}

// Truncation toward zero as the processor does it: values out of range and
// NaN give 0x80000000.
s32 truncToS32(double x) {
    // Both bounds are exact as doubles, and a float argument widens without loss. The lower one
    // lets -2147483648.5 through, since it truncates to the smallest s32. The test is written as a
    // negation so that NaN, which fails every comparison, also returns here.
    if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
    return static_cast<s32>(x);
}

u8 channelFromFloat(f32 x) {
    // Clamping first keeps the cast below within 0 to 255. The product is truncated, not rounded:
    // 0.5 gives 127.5 and is stored as 127.
    if (x > 1.0f) return 255;
    if (!(x > 0.0f)) return 0;  // negative or NaN
    return static_cast<u8>(static_cast<s32>(x * 255.0f));
}

constexpr f32 kChannelScale = 0.003921569f;  // 1/255

// A (minimum, length) range from two ends.
template <class T, class W>
void makeRange(W a, W b, T (&out)[2]) {
    // The ends may come in either order: (4, 10) and (10, 4) both give a minimum of 4 and a length
    // of 6. Equal ends give length 0. W should be wide enough to hold the difference of two T
    // values, which is why the s32 caller passes s64.
    if (a < b) {
        out[0] = static_cast<T>(a);
        out[1] = static_cast<T>(b - a);
    } else {
        out[0] = static_cast<T>(b);
        out[1] = static_cast<T>(a - b);
    }
}

bool inSet(u32 type, std::initializer_list<u32> set) {
    for (u32 t : set)
        if (t == type) return true;
    return false;
}

}  // namespace

// ---- Scalars ----

u8 VxProperty::getU8() const {
    // The set admits signed and unsigned types of the same width and returns the raw bits, so an
    // S8 of -1 reads as 255. getInteger is the getter that restores the sign.
    return inSet(getType(), {VX_TYPE_BOOL, VX_TYPE_U8, VX_TYPE_S8}) ? readAs<u8>(*this) : 0;
}
u16 VxProperty::getU16() const { return inSet(getType(), {VX_TYPE_U16, VX_TYPE_S16}) ? readAs<u16>(*this) : 0; }
u32 VxProperty::getU32() const { return inSet(getType(), {VX_TYPE_U32, VX_TYPE_S32}) ? readAs<u32>(*this) : 0; }
u64 VxProperty::getU64() const { return inSet(getType(), {VX_TYPE_U64, VX_TYPE_S64}) ? readAs<u64>(*this) : 0; }
f64 VxProperty::getF64() const { return getType() == VX_TYPE_F64 ? readAs<f64>(*this) : 0.0; }

f32 VxProperty::getF32() const {
    if (getType() != VX_TYPE_F32) return 0.0f;
    // An indexed accessor is asked for its value only if its count function exists and reports at
    // least one element. Otherwise the getter is not called and the result is 0.
    if (isAccessor() && isIndexed() && (!mpCountFn || mpCountFn(mpOwner) == 0)) return 0.0f;
    return readAs<f32>(*this);
}

// The type test runs first and stops the write, so a record of another type is left unchanged and
// the setter reports false. No conversion happens here; setInteger and setFloat do that.
bool VxProperty::setU8(u8 v) { return inSet(getType(), {VX_TYPE_BOOL, VX_TYPE_U8, VX_TYPE_S8}) && writeAs(*this, v); }
bool VxProperty::setU16(u16 v) { return inSet(getType(), {VX_TYPE_U16, VX_TYPE_S16}) && writeAs(*this, v); }
bool VxProperty::setU32(u32 v) { return inSet(getType(), {VX_TYPE_U32, VX_TYPE_S32}) && writeAs(*this, v); }
bool VxProperty::setU64(u64 v) { return inSet(getType(), {VX_TYPE_U64, VX_TYPE_S64}) && writeAs(*this, v); }
bool VxProperty::setF32(f32 v) { return getType() == VX_TYPE_F32 && writeAs(*this, v); }
bool VxProperty::setF64(f64 v) { return getType() == VX_TYPE_F64 && writeAs(*this, v); }

// ---- Text ----

const char* VxProperty::getString() const {
    const u32 t = getType();
    if (t != VX_TYPE_STRING && t != VX_TYPE_CSTRING) return "";
    const char* text = nullptr;
    if (isAccessor()) {
        Scratch scratch;
        // For both text types an accessor deals in a character pointer, not in a VxString. That
        // pointer is loaded out of the scratch while the scratch still exists.
        if (const void* v = accessorValue(*this, scratch)) text = *static_cast<const char* const*>(v);
    } else if (const u8* m = memberElement(*this, vxPropertyStride(t))) {
        if (t == VX_TYPE_STRING)
            text = reinterpret_cast<const VxString*>(m)->getText();
        else
            std::memcpy(&text, m, sizeof(text));
    }
    return text ? text : "";
}

bool VxProperty::setString(const VxString& value) {
    const u32 t = getType();
    // Only a VX_TYPE_STRING member can take the VxString itself. Accessors and VX_TYPE_CSTRING
    // members go on to setCString and receive the character pointer of `value`, which they must
    // not use after its buffer is gone.
    if (t == VX_TYPE_STRING && !isAccessor()) {
        u8* m = memberElement(*this, vxPropertyStride(t));
        if (!m) return false;
        reinterpret_cast<VxString*>(m)->copy(value);  // shares the buffer; nothing when it is the same
        return true;
    }
    return setCString(value.getText());
}

bool VxProperty::setCString(const char* text) {
    const u32 t = getType();
    if (t != VX_TYPE_STRING && t != VX_TYPE_CSTRING) return false;
    // The setter is given the address of the pointer, the same form in which getString reads an
    // accessor's value.
    if (isAccessor()) return accessorStore(*this, &text);
    u8* m = memberElement(*this, vxPropertyStride(t));
    if (!m) return false;
    if (t == VX_TYPE_STRING) {
        reinterpret_cast<VxString*>(m)->assign(text);
    } else {
        // The member holds a pointer; the text is not copied.
        std::memcpy(m, &text, sizeof(text));
    }
    return true;
}

// ---- Objects ----

VxObject* VxProperty::getObject() const {
    const u32 t = getType();
    if (t != VX_TYPE_CLASS && t != VX_TYPE_CLASSREF) return nullptr;
    if (isAccessor()) {
        // The same rule as in getF32: with no count function or a count of 0, the getter of an
        // indexed accessor is not called.
        if (isIndexed() && (!mpCountFn || mpCountFn(mpOwner) == 0)) return nullptr;
        Scratch scratch;
        const void* v = accessorValue(*this, scratch);
        // An accessor yields the address of an object pointer for both types, so one more load
        // gives the object.
        return v ? *static_cast<VxObject* const*>(v) : nullptr;
    }
    if (!mpAddress) return nullptr;
    // For VX_TYPE_CLASS the member is the object itself and mpAddress is its address. For
    // VX_TYPE_CLASSREF, handled further down, the member is a pointer slot that has to be loaded.
    if (t == VX_TYPE_CLASS) {
        auto* first = static_cast<VxObject*>(mpAddress);
        if (!isIndexed()) return first;
        if (mIndex >= mCount) return nullptr;
        // Elements lie one instance size of the first element's class apart.
        const u32 stride = first->getDTI()->getSize();
        // The step comes from the first element's own DTI, so that element must be a live object
        // and the others must be of the same class. With a size of 48, index 2 lies 96 bytes in.
        return reinterpret_cast<VxObject*>(static_cast<u8*>(mpAddress) + static_cast<size_t>(mIndex) * stride);
    }
    const u8* m = memberElement(*this, sizeof(VxObject*));
    if (!m) return nullptr;
    VxObject* object;
    std::memcpy(&object, m, sizeof(object));
    return object;
}

bool VxProperty::setObject(VxObject* object) {
    const u32 t = getType();
    if (t != VX_TYPE_CLASS && t != VX_TYPE_CLASSREF) return false;
    // An accessor gets the object without the kind test below, so its setter has to judge what it
    // accepts.
    if (isAccessor()) return accessorStore(*this, &object);
    if (t == VX_TYPE_CLASS) return false;  // an embedded object cannot be replaced
    // A null object passes and clears the reference. A record with no mpPointee accepts an object
    // of any class.
    if (object && mpPointee && !object->isKindOf(mpPointee)) return false;  // of another kind
    u8* m = memberElement(*this, sizeof(VxObject*));
    if (!m) return false;
    std::memcpy(m, &object, sizeof(object));
    return true;
}

// ---- Four-byte values ----

u32 VxProperty::getColor() const {
    return inSet(getType(), {VX_TYPE_COLOR, VX_TYPE_PLANE_XZ}) ? readAs<u32>(*this) : 0;
}

bool VxProperty::getRangeU16(u16 (&out)[2]) const {
    // Cleared before the type test so that a refused read leaves {0, 0} and not the caller's old
    // values.
    out[0] = out[1] = 0;
    return getType() == VX_TYPE_RANGEU16 && readRaw(*this, out);
}

// Also accepts VX_TYPE_RANGEU16, whose two u16 values are then stored as one u32, bit for bit. The
// reading side has getRangeU16 for that type, because getColor refuses it.
bool VxProperty::setColor(u32 v) {
    return inSet(getType(), {VX_TYPE_COLOR, VX_TYPE_PLANE_XZ, VX_TYPE_RANGEU16}) && writeAs(*this, v);
}

// ---- Compounds ----

namespace {
// The case labels are the numeric values of the enumerators, so inserting or moving a CompoundOp
// shifts which types each operation accepts unless this switch changes with it. The sets overlap
// on purpose of lookup: VX_TYPE_POINT is accepted by both 0 and 1.
bool opServes(u32 op, u32 t) {
    // Kept in the order of VxProperty::CompoundOp.
    switch (op) {
        case 0:
            return inSet(
                t, {VX_TYPE_POINT, VX_TYPE_SIZE, VX_TYPE_TIME, VX_TYPE_FLOAT2, VX_TYPE_EASECURVE, VX_TYPE_VARIABLE});
        case 1: return inSet(t, {VX_TYPE_POINT, VX_TYPE_SIZE});
        case 2:
            return inSet(
                t, {VX_TYPE_TIME, VX_TYPE_FLOAT2, VX_TYPE_EASECURVE, VX_TYPE_VARIABLE, VX_TYPE_RANGE, VX_TYPE_RANGEF});
        case 3: return t == VX_TYPE_RANGE;
        case 4: return inSet(t, {VX_TYPE_RANGEF, VX_TYPE_POINTF, VX_TYPE_SIZEF});
        case 5: return t == VX_TYPE_VECTOR2;
        case 6: return inSet(t, {VX_TYPE_VECTOR2, VX_TYPE_POINTF, VX_TYPE_SIZEF});
        case 7: return t == VX_TYPE_FLOAT3;
        case 8: return t == VX_TYPE_VECTOR3;
        case 9: return t == VX_TYPE_FLOAT4;
        case 10: return inSet(t, {VX_TYPE_FLOAT4, VX_TYPE_SPHERE});
        case 11: return inSet(t, {VX_TYPE_SPHERE, VX_TYPE_PLANE});
        case 12: return inSet(t, {VX_TYPE_PLANE, VX_TYPE_RAY_Y});
        case 13: return t == VX_TYPE_RAY_Y;
        case 14: return inSet(t, {VX_TYPE_RECT, VX_TYPE_RECTF});
        case 15: return inSet(t, {VX_TYPE_RECT, VX_TYPE_RECTF, VX_TYPE_VECTOR4, VX_TYPE_QUATERNION});
        case 16: return inSet(t, {VX_TYPE_VECTOR4, VX_TYPE_QUATERNION});
        case 17: return inSet(t, {VX_TYPE_LINE, VX_TYPE_LINESEGMENT, VX_TYPE_RAY});
        case 18: return inSet(t, {VX_TYPE_LINE, VX_TYPE_LINESEGMENT, VX_TYPE_RAY, VX_TYPE_AABB, VX_TYPE_ELLIPSOID});
        case 19: return inSet(t, {VX_TYPE_AABB, VX_TYPE_ELLIPSOID});
        case 20: return inSet(t, {VX_TYPE_CAPSULE, VX_TYPE_CYLINDER});
        case 21: return t == VX_TYPE_TRIANGLE;
        case 22: return t == VX_TYPE_OBB;
        case 23: return inSet(t, {VX_TYPE_CONE, VX_TYPE_TORUS, VX_TYPE_RECT3D});
        case 24: return t == VX_TYPE_HERMITECURVE;
        case 25: return inSet(t, {VX_TYPE_LINESEGMENT4, VX_TYPE_AABB4});
        case 26: return t == VX_TYPE_OSCILLATOR;
        case 27: return t == VX_TYPE_RECT3D_XZ;
        case 28: return t == VX_TYPE_RECT3D_COLLISION;
        default: return false;
    }
}

// Types whose value is plain bytes of a fixed stride (no text, objects,
// records or custom handlers behind them).
bool isPlainValue(u32 t) {
    // Tested ahead of the switch so that the custom type code, and codes above it, never count as
    // plain bytes whatever their stride is.
    if (t >= VX_TYPE_CUSTOM) return false;
    switch (t) {
        case VX_TYPE_CLASS:
        case VX_TYPE_CLASSREF:
        case VX_TYPE_STRING:
        case VX_TYPE_CSTRING:
        case VX_TYPE_PROPERTY:
        case VX_TYPE_PROPERTYLIST: return false;
        default: return vxPropertyStride(t) != 0;
    }
}
}  // namespace

// `out` must hold `size` bytes. It is cleared before anything can fail, so a wrong type, a wrong
// size or a missing value leaves zeros. The size has to equal the stride exactly because readRaw
// writes that many bytes.
bool VxProperty::getCompound(CompoundOp op, void* out, u32 size) const {
    std::memset(out, 0, size);
    const u32 t = getType();
    if (!opServes(op, t) || size != vxPropertyStride(t)) return false;
    return readRaw(*this, out);
}

bool VxProperty::setCompound(CompoundOp op, const void* in, u32 size) {
    const u32 t = getType();
    if (!opServes(op, t) || size != vxPropertyStride(t)) return false;
    return writeRaw(*this, in);
}

// Reaches any plain type without naming an operation, where getCompound also demands that the
// operation fits the type. Text, objects and records are refused because their bytes are pointers
// or managed state that a raw copy would duplicate.
bool VxProperty::getValue(void* out, u32 size) const {
    if (!out) return false;
    std::memset(out, 0, size);
    const u32 t = getType();
    if (!isPlainValue(t) || size != vxPropertyStride(t)) return false;
    return readRaw(*this, out);
}

bool VxProperty::setValue(const void* in, u32 size) {
    const u32 t = getType();
    if (!in || !isPlainValue(t) || size != vxPropertyStride(t)) return false;
    return writeRaw(*this, in);
}

// ---- Matrices ----

bool VxProperty::getMatrix(VxMatrix& out) const {
    // The identity stays in `out` on failure, and it also supplies the rows that the smaller types
    // do not store.
    out = vxIdentity();
    const u32 t = getType();
    f32 f[40] = {};
    switch (t) {
        case VX_TYPE_MATRIX44:
        case VX_TYPE_FLOAT4X4:
        case VX_TYPE_HERMITECURVE:
            if (!readRaw(*this, f)) return false;
            std::memcpy(&out, f, sizeof(VxMatrix));
            return true;
        case VX_TYPE_FLOAT3X3:
            if (!readRaw(*this, f)) return false;
            // Rows are packed three floats apart, so out.m[1][2] comes from f[5]. Row 3 keeps its
            // identity values, which means no translation.
            for (int r = 0; r < 3; ++r)
                out.m[r][0] = f[3 * r], out.m[r][1] = f[3 * r + 1], out.m[r][2] = f[3 * r + 2], out.m[r][3] = 0;
            return true;
        case VX_TYPE_FLOAT4X3:
            if (!readRaw(*this, f)) return false;
            // Here row 3 is stored as well and holds the translation, so the missing fourth column
            // is filled with 0, 0, 0, 1.
            for (int r = 0; r < 4; ++r)
                out.m[r][0] = f[3 * r], out.m[r][1] = f[3 * r + 1], out.m[r][2] = f[3 * r + 2],
                out.m[r][3] = r == 3 ? 1.0f : 0.0f;
            return true;
        case VX_TYPE_FLOAT3X4:
            if (!readRaw(*this, f)) return false;
            std::memcpy(&out.m[0][0], f, 12 * sizeof(f32));
            return true;
        case VX_TYPE_MATRIX33:
            if (!readRaw(*this, f)) return false;
            // The source has three rows of four words each. Its third row supplies the
            // translation, which moves to row 3 of the result, while row 2 becomes the unit z row.
            // Words 2, 3, 6, 7, 10 and 11 are not used.
            out = VxMatrix{{{f[0], f[1], 0, 0}, {f[4], f[5], 0, 0}, {0, 0, 1, 0}, {f[8], f[9], 0, 1}}};
            return true;
        default: return false;
    }
}

bool VxProperty::setMatrix(const VxMatrix& in) {
    const u32 t = getType();
    f32 f[16] = {};
    switch (t) {
        case VX_TYPE_MATRIX44:
        case VX_TYPE_FLOAT4X4:
        case VX_TYPE_HERMITECURVE: std::memcpy(f, &in, sizeof(VxMatrix)); break;
        case VX_TYPE_FLOAT3X3:
        case VX_TYPE_FLOAT4X3:
            // What the type has no room for is dropped: the fourth column in both cases, and row 3
            // too for VX_TYPE_FLOAT3X3. A matrix with a translation therefore does not survive a
            // round trip through a 3x3 record.
            for (int r = 0; r < (t == VX_TYPE_FLOAT3X3 ? 3 : 4); ++r)
                f[3 * r] = in.m[r][0], f[3 * r + 1] = in.m[r][1], f[3 * r + 2] = in.m[r][2];
            break;
        case VX_TYPE_FLOAT3X4: std::memcpy(f, &in.m[0][0], 12 * sizeof(f32)); break;
        case VX_TYPE_MATRIX33:
            // The reverse of the getMatrix case: the x and y axes and the translation are kept,
            // everything about z is lost, and the third column is written as 0, 0, 1. Words 3, 7
            // and 11 stay 0 from the initializer.
            f[0] = in.m[0][0], f[1] = in.m[0][1], f[2] = 0;
            f[4] = in.m[1][0], f[5] = in.m[1][1], f[6] = 0;
            f[8] = in.m[3][0], f[9] = in.m[3][1], f[10] = 1;
            break;
        default: return false;
    }
    return writeRaw(*this, f);
}

// ---- Property records ----

bool VxProperty::getProperty(VxProperty& out) const {
    const u32 t = getType();
    if (t != VX_TYPE_PROPERTY && t != VX_TYPE_PROPERTYLIST) return false;
    const VxProperty* found = nullptr;
    Scratch scratch;
    if (isAccessor()) {
        found = static_cast<const VxProperty*>(accessorValue(*this, scratch));
    } else if (t == VX_TYPE_PROPERTY) {
        found = reinterpret_cast<const VxProperty*>(memberElement(*this, sizeof(VxProperty)));
    } else if (mpAddress) {
        // mIndex picks the record here even if the property is not marked as indexed. It counts
        // from the oldest record, and an index past the end gives null and so false.
        found = static_cast<const VxPropertyList*>(mpAddress)->getAt(mIndex);
    }
    if (!found) return false;
    out = *found;
    return true;
}

bool VxProperty::setProperty(const VxProperty& in) {
    const u32 t = getType();
    if (t != VX_TYPE_PROPERTY && t != VX_TYPE_PROPERTYLIST) return false;
    if (isAccessor()) return accessorStore(*this, &in);
    if (t == VX_TYPE_PROPERTY) {
        auto* m = reinterpret_cast<VxProperty*>(memberElement(*this, sizeof(VxProperty)));
        // Storing a record onto itself counts as success and skips the assignment.
        if (!m || m == &in) return m != nullptr;
        *m = in;
        return true;
    }
    if (!mpAddress) return false;
    auto* list = static_cast<VxPropertyList*>(mpAddress);
    if (VxProperty* rec = list->getAt(mIndex)) {
        // The links of the record in the list are saved and put back around the assignment, so
        // that the list stays whole whatever links `in` carries.
        VxProperty* prev = rec->mpPrev;
        VxProperty* next = rec->mpNext;
        *rec = in;
        rec->mpPrev = prev;
        rec->mpNext = next;
    } else {
        // An index past the end appends instead of failing. In a list of three records, mIndex 7
        // adds a record that is then found at index 3.
        list->add(in);
    }
    return true;
}

// ---- Counts and commands ----

u32 VxProperty::getCount() const {
    if (isAccessor()) return mpCountFn ? mpCountFn(mpOwner) : 0;
    return mCount;
}

bool VxProperty::setCount(u32 count) {
    // Commands are handled before the accessor and member rules, so their count is stored with no
    // limit and no resize function is called.
    if (isCommand(getType())) {
        mCount = count;
        return true;
    }
    if (isAccessor()) {
        return mpResize && mpResize(mpOwner, count);
    }
    // A member array can shrink, not grow.
    if (count > mCount) return false;
    mCount = count;
    return true;
}

// True means that the handler was called, not that it succeeded. VX_TYPE_EVENT64 is not served
// here and returns false.
bool VxProperty::invoke() {
    switch (getType()) {
        case VX_TYPE_EVENT:
            if (!mpEvent) return false;
            mpEvent(mpOwner);
            return true;
        case VX_TYPE_EVENT32:
            if (!mpEvent32) return false;
            mpEvent32(mpOwner, mArgument);
            return true;
        default: return false;
    }
}

// ---- Conversions ----

s32 VxProperty::getInteger() const {
    switch (getType()) {
        case VX_TYPE_BOOL:
        case VX_TYPE_U8: return readAs<u8>(*this);
        // The value travels as unsigned bits, so the cast through s8 is what restores the sign:
        // 0xFF becomes -1, where VX_TYPE_U8 gives 255.
        case VX_TYPE_S8: return static_cast<s8>(readAs<u8>(*this));
        case VX_TYPE_U16: return readAs<u16>(*this);
        case VX_TYPE_S16: return static_cast<s16>(readAs<u16>(*this));
        case VX_TYPE_U32:
        case VX_TYPE_S32: return static_cast<s32>(readAs<u32>(*this));
        case VX_TYPE_U64:
        // Keeps the low 32 bits: 0x100000005 reads as 5.
        case VX_TYPE_S64: return static_cast<s32>(static_cast<u32>(readAs<u64>(*this)));
        case VX_TYPE_F32: return truncToS32(readAs<f32>(*this));
        case VX_TYPE_F64: return truncToS32(readAs<f64>(*this));
        default: return 0;
    }
}

bool VxProperty::setInteger(s32 n) {
    switch (getType()) {
        // Any nonzero number is stored as 1, so 256 does not turn into false as a plain cast to u8
        // would make it.
        case VX_TYPE_BOOL: return writeAs<u8>(*this, n != 0 ? 1 : 0);
        case VX_TYPE_U8:
        // Narrow types keep the low bits without clamping: 300 is stored as 44.
        case VX_TYPE_S8: return writeAs<u8>(*this, static_cast<u8>(n));
        case VX_TYPE_U16:
        case VX_TYPE_S16: return writeAs<u16>(*this, static_cast<u16>(n));
        case VX_TYPE_U32:
        case VX_TYPE_S32: return writeAs<u32>(*this, static_cast<u32>(n));
        case VX_TYPE_U64:
        // Goes through s64 to extend the sign, so -1 sets all 64 bits.
        case VX_TYPE_S64: return writeAs<u64>(*this, static_cast<u64>(static_cast<s64>(n)));
        case VX_TYPE_F32: return writeAs<f32>(*this, static_cast<f32>(n));
        case VX_TYPE_F64: return writeAs<f64>(*this, static_cast<f64>(n));
        default: return false;
    }
}

bool VxProperty::setFloat(f32 x) {
    switch (getType()) {
        case VX_TYPE_F32: return writeAs<f32>(*this, x);
        case VX_TYPE_F64: return writeAs<f64>(*this, static_cast<f64>(x));
        default: return false;
    }
}

bool VxProperty::getAsFloat4(VxVector4& out) const {
    out = VxVector4{0, 0, 0, 0};
    const u32 t = getType();
    switch (t) {
        case VX_TYPE_COLOR: {
            u8 c[4];
            if (!readRaw(*this, c)) return false;
            out = VxVector4{c[0] * kChannelScale, c[1] * kChannelScale, c[2] * kChannelScale, c[3] * kChannelScale};
            return true;
        }
        case VX_TYPE_VECTOR3:
        case VX_TYPE_VECTOR4:
        case VX_TYPE_FLOAT4:
        case VX_TYPE_SPHERE: {
            VxVector4 v{};
            if (!readRaw(*this, &v)) return false;
            // Needed for accessors, whose values arrive without the w mask.
            if (t == VX_TYPE_VECTOR3) v.w = 0;
            out = v;
            return true;
        }
        case VX_TYPE_FLOAT2:
        case VX_TYPE_VECTOR2:
        case VX_TYPE_EASECURVE: {
            f32 v[2];
            if (!readRaw(*this, v)) return false;
            out = VxVector4{v[0], v[1], 0, 0};
            return true;
        }
        case VX_TYPE_FLOAT3: {
            f32 v[3];
            if (!readRaw(*this, v)) return false;
            out = VxVector4{v[0], v[1], v[2], 0};
            return true;
        }
        case VX_TYPE_RANGE: {
            s32 r[2];
            if (!readRaw(*this, r)) return false;
            // Ranges are stored as minimum and length but given as two ends: {5, 10} becomes (5,
            // 15). The sum is formed in 64 bits because it can exceed an s32.
            out = VxVector4{static_cast<f32>(r[0]), static_cast<f32>(static_cast<s64>(r[0]) + r[1]), 0, 0};
            return true;
        }
        case VX_TYPE_RANGEF: {
            f32 r[2];
            if (!readRaw(*this, r)) return false;
            out = VxVector4{r[0], r[0] + r[1], 0, 0};
            return true;
        }
        case VX_TYPE_RANGEU16: {
            u16 r[2];
            if (!readRaw(*this, r)) return false;
            out = VxVector4{static_cast<f32>(r[0]), static_cast<f32>(r[0] + r[1]), 0, 0};
            return true;
        }
        default: return false;
    }
}

bool VxProperty::setFromFloat4(const VxVector4& in) {
    switch (getType()) {
        case VX_TYPE_COLOR: {
            const u8 c[4] = {channelFromFloat(in.x), channelFromFloat(in.y), channelFromFloat(in.z),
                             channelFromFloat(in.w)};
            return writeRaw(*this, c);
        }
        case VX_TYPE_VECTOR3: {
            // The zero w is set here because an accessor's setter would otherwise receive the
            // caller's w.
            const VxVector4 v{in.x, in.y, in.z, 0};
            return writeRaw(*this, &v);
        }
        case VX_TYPE_VECTOR4:
        case VX_TYPE_FLOAT4:
        case VX_TYPE_SPHERE: return writeRaw(*this, &in);
        case VX_TYPE_FLOAT2:
        case VX_TYPE_VECTOR2:
        case VX_TYPE_EASECURVE: {
            const f32 v[2] = {in.x, in.y};
            return writeRaw(*this, v);
        }
        case VX_TYPE_FLOAT3: {
            const f32 v[3] = {in.x, in.y, in.z};
            return writeRaw(*this, v);
        }
        case VX_TYPE_RANGE: {
            s32 r[2];
            // The input is two ends in either order: x 7.9 and y 3.2 truncate to 7 and 3 and are
            // stored as {3, 4}, which getAsFloat4 gives back as (3, 7).
            makeRange<s32, s64>(truncToS32(in.x), truncToS32(in.y), r);
            return writeRaw(*this, r);
        }
        case VX_TYPE_RANGEF: {
            f32 r[2];
            makeRange<f32, f32>(in.x, in.y, r);
            return writeRaw(*this, r);
        }
        case VX_TYPE_RANGEU16: {
            u16 r[2];
            // Each end is cut to its low 16 bits before the two are compared, so 70000 counts as
            // 4464.
            makeRange<u16, s32>(static_cast<u16>(truncToS32(in.x)), static_cast<u16>(truncToS32(in.y)), r);
            return writeRaw(*this, r);
        }
        default: return false;
    }
}

// ---- Copies ----

bool VxProperty::copyFrom(const VxProperty& source) {
    const u32 t = getType();
    // Checked first so that the source's getter is not run for a target that can't accept a value.
    if (isAccessor() && !mpSetter) return false;
    if (source.getType() != t || t < 1 || t > VX_TYPE_CUSTOM) return false;
    switch (t) {
        case VX_TYPE_CLASSREF:
        case VX_TYPE_EVENT:
        case VX_TYPE_GROUP:
        case VX_TYPE_PAGEBEGIN:
        case VX_TYPE_PAGEEND:
        case VX_TYPE_EVENT32:
        case VX_TYPE_ARRAY:
        case VX_TYPE_GROUPEND:
        case VX_TYPE_ENUMLIST:
        case VX_TYPE_EVENT64: return false;
        case VX_TYPE_CLASS:
            // The object that the source designates goes to an accessor's
            // setter; an embedded object stays as it is.
            return isAccessor() && setObject(source.getObject());
        case VX_TYPE_STRING: {
            VxString value;
            if (!source.isAccessor()) {
                const u8* m = memberElement(source, vxPropertyStride(t));
                if (!m) return false;
                value.copy(*reinterpret_cast<const VxString*>(m));
            } else {
                // An accessor source supplies only characters, so a string of its own is built
                // from them.
                value.assign(source.getString());
            }
            return setString(value);
        }
        // getString never returns null, so a null pointer in the source arrives as a pointer to an
        // empty text. The pointer is copied, not the characters.
        case VX_TYPE_CSTRING: return setCString(source.getString());
        case VX_TYPE_PROPERTY:
        case VX_TYPE_PROPERTYLIST: {
            VxProperty record;
            return source.getProperty(record) && setProperty(record);
        }
        case VX_TYPE_MATRIX44:
        case VX_TYPE_FLOAT3X3:
        case VX_TYPE_FLOAT4X3:
        case VX_TYPE_FLOAT4X4:
        case VX_TYPE_FLOAT3X4:
        case VX_TYPE_MATRIX33:
        case VX_TYPE_HERMITECURVE: {
            VxMatrix m;
            // Passing through a full matrix normalizes the unused words: VX_TYPE_MATRIX33 arrives
            // with its third column as 0, 0, 1 and zero padding.
            return source.getMatrix(m) && setMatrix(m);
        }
        case VX_TYPE_CUSTOM: {
            VxCustomPropertyType* handler = getCustomPropertyType(t);
            if (!handler) return false;
            constexpr u32 kPairs = 16;
            VxPropertyTextPair pairs[kPairs] = {};
            // The handler converts the source to at most 16 text pairs, and the target is written
            // from those. The returned count is clamped because the write must not go past the
            // array.
            u32 n = handler->read(const_cast<VxProperty*>(&source), pairs, kPairs);
            if (n > kPairs) n = kPairs;
            handler->write(this, pairs, n);
            return true;
        }
        default: {
            alignas(16) u8 value[kVxMaxPropertyStride];
            // Types with a stride of 0 fail in readRaw, so `value` is not used unset.
            return readRaw(source, value) && writeRaw(*this, value);
        }
    }
}
