/*
 * Maps property type codes to names and recorded widths through a constant table, and keeps a
 * shared table of handlers for the custom codes. A custom handler's code is 128 plus its slot
 * index, so registration order decides the codes. Registering and unregistering change slots by
 * atomic compare-and-swap, without a lock, while the lookups scan or index the same slots with
 * atomic loads.
 */
#include "engine/core/VxPropertyType.h"

#include <atomic>
#include <cstring>

namespace {
struct TypeEntry {
    const char* name;
    u32 width;
};

// The row position is the type code, so rows must stay in enum order: "float3" sits at index 35,
// which is VX_TYPE_FLOAT3. Names are matched by strcmp, so spelling and case count: "Plane" gives
// 44, "plane" gives 0.
constexpr TypeEntry kTypes[VX_TYPE_BUILTIN_COUNT] = {
    {"undefined", 0},     {"class", 4},       {"classref", 4},
    {"bool", 1},          {"u8", 1},          {"u16", 2},
    {"u32", 4},           {"u64", 8},         {"s8", 1},
    {"s16", 2},           {"s32", 4},         {"s64", 8},
    {"f32", 4},           {"f64", 8},         {"string", 4},
    {"color", 4},         {"point", 8},       {"size", 8},
    {"rect", 16},         {"matrix44", 64},   {"vector3", 16},
    {"vector4", 16},      {"quaternion", 16}, {"property", 40},
    {"event", 0},         {"group", 0},       {"pagebegin", 0},
    {"pageend", 0},       {"event32", 0},     {"array", 0},
    {"propertylist", 0},  {"groupend", 0},    {"cstring", 4},
    {"time", 8},          {"float2", 8},      {"float3", 12},
    {"float4", 16},       {"float3x3", 36},   {"float4x3", 48},
    {"float4x4", 64},     {"easecurve", 8},   {"line", 32},
    {"linesegment", 32},  {"ray", 32},        {"Plane", 16},
    {"sphere", 16},       {"capsule", 48},    {"aabb", 32},
    {"obb", 80},          {"cylinder", 48},   {"triangle", 48},
    {"cone", 32},         {"torus", 32},      {"ellpsoid", 32},
    {"range", 8},         {"rangef", 8},      {"rangeu16", 4},
    {"hermitecurve", 64}, {"enumlist", 0},    {"float3x4", 48},
    {"linesegment4", 96}, {"aabb4", 96},      {"oscillator", 48},
    {"variable", 8},      {"vector2", 8},     {"matrix33", 48},
    {"rect3d_xz", 48},    {"rect3d", 32},     {"rect3d_collision", 160},
    {"plane_xz", 4},      {"ray_y", 16},      {"pointf", 8},
    {"sizef", 8},         {"rectf", 16},      {"event64", 0},
};

constexpr const char* kCustomName = "custom";

// Handlers are registered by systems at construction, looked up by the
// object files on any thread.
constinit std::atomic<VxCustomPropertyType*> sCustomTypes[kVxCustomTypeSlots] = {};
}  // namespace

u32 vxPropertyTypeWidth(u32 code) {
    if (code < VX_TYPE_BUILTIN_COUNT) return kTypes[code].width;
    // Codes 75 to 127 belong to neither range and fall through to 0.
    if (code >= VX_TYPE_CUSTOM && code <= VX_TYPE_CUSTOM_LAST) return 4;
    return 0;
}

const char* vxPropertyTypeName(u32 code) { return code < VX_TYPE_BUILTIN_COUNT ? kTypes[code].name : kCustomName; }

u32 vxPropertyTypeByName(const char* name) {
    if (!name) return VX_TYPE_UNDEFINED;
    for (u32 i = 0; i < VX_TYPE_BUILTIN_COUNT; ++i)
        if (std::strcmp(kTypes[i].name, name) == 0) return i;
    if (std::strcmp(name, kCustomName) == 0) return VX_TYPE_CUSTOM;
    return VX_TYPE_UNDEFINED;
}

bool registerCustomPropertyType(VxCustomPropertyType* handler) {
    if (!handler) return false;
    for (auto& slot : sCustomTypes) {
        // Reset for each slot, because a failed exchange overwrites it with the slot's current
        // occupant.
        VxCustomPropertyType* empty = nullptr;
        if (slot.compare_exchange_strong(empty, handler)) return true;
    }
    return false;
}

void unregisterCustomPropertyType(VxCustomPropertyType* handler) {
    if (!handler) return;
    // The loop visits every slot without stopping at a match, so a handler registered twice is
    // removed from both.
    for (auto& slot : sCustomTypes) {
        VxCustomPropertyType* expected = handler;
        slot.compare_exchange_strong(expected, nullptr);
    }
}

static int findCustomSlot(const char* name) {
    if (!name) return -1;
    for (u32 i = 0; i < kVxCustomTypeSlots; ++i) {
        VxCustomPropertyType* h = sCustomTypes[i].load();
        // Handlers without a name are skipped; among equal names the lowest slot wins.
        if (h && h->getName() && std::strcmp(h->getName(), name) == 0) return static_cast<int>(i);
    }
    return -1;
}

VxCustomPropertyType* findCustomPropertyType(const char* name) {
    int slot = findCustomSlot(name);
    return slot < 0 ? nullptr : sCustomTypes[slot].load();
}

VxCustomPropertyType* getCustomPropertyType(u32 code) {
    if (code < VX_TYPE_CUSTOM || code > VX_TYPE_CUSTOM_LAST) return nullptr;
    // The range check above keeps the index within 0 to 15, as 143 - 128 = 15.
    return sCustomTypes[code - VX_TYPE_CUSTOM].load();
}

u32 vxCustomPropertyTypeCode(const char* typeName) {
    int slot = findCustomSlot(typeName);
    // Slot 3 gives 131. An unmatched name gives 128, the same as slot 0, so the code alone does
    // not prove that a handler was found.
    return VX_TYPE_CUSTOM + static_cast<u32>(slot < 0 ? 0 : slot);
}
