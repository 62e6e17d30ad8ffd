#pragma once
// Property type codes: the 75 built-in codes with their fixed name table, the
// widths that the object files record for them, the in-memory element
// strides that member properties use, and the table of the 16 custom types
// (codes 128 to 143).

#include "engine/base/VxTypes.h"

class VxProperty;

enum VxPropertyType : u16 {
    VX_TYPE_UNDEFINED = 0,
    VX_TYPE_CLASS = 1,  // embedded object: the member is the object itself
    VX_TYPE_CLASSREF = 2,  // pointer to an object
    VX_TYPE_BOOL = 3,
    VX_TYPE_U8 = 4,
    VX_TYPE_U16 = 5,
    VX_TYPE_U32 = 6,
    VX_TYPE_U64 = 7,
    VX_TYPE_S8 = 8,
    VX_TYPE_S16 = 9,
    VX_TYPE_S32 = 10,
    VX_TYPE_S64 = 11,
    VX_TYPE_F32 = 12,
    VX_TYPE_F64 = 13,
    VX_TYPE_STRING = 14,  // VxString
    VX_TYPE_COLOR = 15,  // four bytes r, g, b, a
    VX_TYPE_POINT = 16,
    VX_TYPE_SIZE = 17,
    VX_TYPE_RECT = 18,
    VX_TYPE_MATRIX44 = 19,
    VX_TYPE_VECTOR3 = 20,  // four floats, w stored as 0
    VX_TYPE_VECTOR4 = 21,
    VX_TYPE_QUATERNION = 22,
    VX_TYPE_PROPERTY = 23,  // an embedded property record
    VX_TYPE_EVENT = 24,  // command: function(owner)
    VX_TYPE_GROUP = 25,
    VX_TYPE_PAGEBEGIN = 26,
    VX_TYPE_PAGEEND = 27,
    VX_TYPE_EVENT32 = 28,  // command: function(owner, 32-bit argument)
    VX_TYPE_ARRAY = 29,
    VX_TYPE_PROPERTYLIST = 30,  // a property list whose elements are its records
    VX_TYPE_GROUPEND = 31,
    VX_TYPE_CSTRING = 32,  // pointer to NUL-terminated text
    VX_TYPE_TIME = 33,
    VX_TYPE_FLOAT2 = 34,
    VX_TYPE_FLOAT3 = 35,
    VX_TYPE_FLOAT4 = 36,
    VX_TYPE_FLOAT3X3 = 37,
    VX_TYPE_FLOAT4X3 = 38,
    VX_TYPE_FLOAT4X4 = 39,
    VX_TYPE_EASECURVE = 40,
    VX_TYPE_LINE = 41,
    VX_TYPE_LINESEGMENT = 42,
    VX_TYPE_RAY = 43,
    VX_TYPE_PLANE = 44,
    VX_TYPE_SPHERE = 45,
    VX_TYPE_CAPSULE = 46,
    VX_TYPE_AABB = 47,
    VX_TYPE_OBB = 48,
    VX_TYPE_CYLINDER = 49,
    VX_TYPE_TRIANGLE = 50,
    VX_TYPE_CONE = 51,
    VX_TYPE_TORUS = 52,
    VX_TYPE_ELLIPSOID = 53,
    VX_TYPE_RANGE = 54,  // (minimum, length) as two s32
    VX_TYPE_RANGEF = 55,  // (minimum, length) as two floats
    VX_TYPE_RANGEU16 = 56,  // (minimum, length) as two u16
    VX_TYPE_HERMITECURVE = 57,
    VX_TYPE_ENUMLIST = 58,
    VX_TYPE_FLOAT3X4 = 59,
    VX_TYPE_LINESEGMENT4 = 60,
    VX_TYPE_AABB4 = 61,
    VX_TYPE_OSCILLATOR = 62,
    VX_TYPE_VARIABLE = 63,
    VX_TYPE_VECTOR2 = 64,
    VX_TYPE_MATRIX33 = 65,
    VX_TYPE_RECT3D_XZ = 66,
    VX_TYPE_RECT3D = 67,
    VX_TYPE_RECT3D_COLLISION = 68,
    VX_TYPE_PLANE_XZ = 69,
    VX_TYPE_RAY_Y = 70,
    VX_TYPE_POINTF = 71,
    VX_TYPE_SIZEF = 72,
    VX_TYPE_RECTF = 73,
    VX_TYPE_EVENT64 = 74,

    VX_TYPE_BUILTIN_COUNT = 75,
    VX_TYPE_CUSTOM = 128,  // first custom code; "custom" names all of them
    VX_TYPE_CUSTOM_LAST = 143,
};

inline constexpr u32 kVxCustomTypeSlots = 16;

// Byte width of one value as the object files record it (0 for types that
// carry no value; 4 for the custom codes). This is the file-facing table and
// is not the in-memory size of pointer-holding types.
u32 vxPropertyTypeWidth(u32 code);
// The type's name; "custom" for every code above 74.
const char* vxPropertyTypeName(u32 code);
// Exact match among the 75 names; "custom" gives 128, anything else 0.
u32 vxPropertyTypeByName(const char* name);

// In-memory bytes of one element of a member property of the type: the
// distance between elements of a member array. 0 for types whose element
// size is not fixed by the code (class: the instance size of the element's
// class; property records: sizeof(VxProperty)) and for types without value.
constexpr u32 vxPropertyStride(u32 code) {
    switch (code) {
        case VX_TYPE_BOOL:
        case VX_TYPE_U8:
        case VX_TYPE_S8: return 1;
        case VX_TYPE_U16:
        case VX_TYPE_S16: return 2;
        case VX_TYPE_U32:
        case VX_TYPE_S32:
        case VX_TYPE_F32:
        case VX_TYPE_COLOR:
        case VX_TYPE_PLANE_XZ:
        case VX_TYPE_RANGEU16: return 4;
        case VX_TYPE_CLASSREF:
        case VX_TYPE_CSTRING:
        case VX_TYPE_STRING: return sizeof(void*);
        case VX_TYPE_U64:
        case VX_TYPE_S64:
        case VX_TYPE_F64:
        case VX_TYPE_POINT:
        case VX_TYPE_SIZE:
        case VX_TYPE_TIME:
        case VX_TYPE_FLOAT2:
        case VX_TYPE_EASECURVE:
        case VX_TYPE_VARIABLE:
        case VX_TYPE_RANGE:
        case VX_TYPE_RANGEF:
        case VX_TYPE_VECTOR2:
        case VX_TYPE_POINTF:
        case VX_TYPE_SIZEF: return 8;
        case VX_TYPE_FLOAT3: return 12;
        case VX_TYPE_RECT:
        case VX_TYPE_RECTF:
        case VX_TYPE_VECTOR4:
        case VX_TYPE_QUATERNION:
        case VX_TYPE_FLOAT4:
        case VX_TYPE_PLANE:
        case VX_TYPE_SPHERE:
        case VX_TYPE_RAY_Y:
        case VX_TYPE_VECTOR3: return 16;
        case VX_TYPE_LINE:
        case VX_TYPE_LINESEGMENT:
        case VX_TYPE_RAY:
        case VX_TYPE_AABB:
        case VX_TYPE_ELLIPSOID:
        case VX_TYPE_CONE:
        case VX_TYPE_TORUS:
        case VX_TYPE_RECT3D: return 32;
        case VX_TYPE_FLOAT3X3: return 36;
        case VX_TYPE_CAPSULE:
        case VX_TYPE_CYLINDER:
        case VX_TYPE_TRIANGLE:
        case VX_TYPE_FLOAT4X3:
        case VX_TYPE_FLOAT3X4:
        case VX_TYPE_MATRIX33:
        case VX_TYPE_OSCILLATOR:
        case VX_TYPE_RECT3D_XZ: return 48;
        case VX_TYPE_MATRIX44:
        case VX_TYPE_FLOAT4X4:
        case VX_TYPE_HERMITECURVE: return 64;
        case VX_TYPE_OBB: return 80;
        case VX_TYPE_LINESEGMENT4:
        case VX_TYPE_AABB4: return 96;
        case VX_TYPE_RECT3D_COLLISION: return 160;
        default:
            // Custom types hold one pointer-sized value (the resource type's
            // is the resource object).
            return (code >= VX_TYPE_CUSTOM && code <= VX_TYPE_CUSTOM_LAST) ? sizeof(void*) : 0;
    }
}

// The largest fixed stride; value buffers of the access layer hold this much.
inline constexpr u32 kVxMaxPropertyStride = 160;

// One (name, value) text pair through which custom types exchange values.
// The texts are not owned by the pair: read points them at text that stays
// valid while the property's value is unchanged (static names, the value's
// own strings); the readers of object files point them at their buffers.
struct VxPropertyTextPair {
    const char* mName;
    const char* mValue;
};

// A handler for one custom property type; the handler in slot i owns code
// 128 + i. The resource manager's "resource" type is one.
class VxCustomPropertyType {
public:
    virtual ~VxCustomPropertyType() = default;
    virtual const char* getName() const = 0;
    // Gives the property's current value as at most `capacity` text pairs;
    // returns the number filled.
    virtual u32 read(VxProperty* property, VxPropertyTextPair* pairs, u32 capacity) = 0;
    // Sets the property from `count` text pairs.
    virtual void write(VxProperty* property, const VxPropertyTextPair* pairs, u32 count) = 0;
};

// Stores the handler in the first empty of the 16 slots; false (and nothing
// stored) when all are taken or the handler is null.
bool registerCustomPropertyType(VxCustomPropertyType* handler);
// Empties the handler's slot, so that a handler that goes away leaves no
// dangling entry; its code is then free for the next registration.
void unregisterCustomPropertyType(VxCustomPropertyType* handler);
// The first handler whose name equals the text exactly, or null.
VxCustomPropertyType* findCustomPropertyType(const char* name);
// The slot's handler for codes 128-143; null below 128, past the table or
// for an empty slot.
VxCustomPropertyType* getCustomPropertyType(u32 code);
// 128 + the slot of the first handler named `typeName`, else 128.
u32 vxCustomPropertyTypeCode(const char* typeName);
