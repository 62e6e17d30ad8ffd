// The serializer's shared parts: the property filter of the save modes and
// the working storage of both file forms.

#include "engine/core/VxSerializer.h"

#include <locale.h>

#include <cstdint>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializerDetail.h"

namespace {
// scratchAlloc and scratchFree both look their allocator up by this category, so a block goes back
// to the category it came from.
constexpr u32 kSerializerTemporaryCategory = 5;
}

bool VxSerializer::isWritten(const VxProperty& property, s32 mode, bool binary) {
    if (!vxserializer::hasValueForm(property.getType())) return false;
    const u32 attr = property.getAttr();
    if (attr & VxProperty::ATTR_NOSAVE) return false;
    if (binary && (attr & VxProperty::ATTR_NODESC)) return false;
    switch (mode) {
        // A property with both ATTR_CONFIG and ATTR_SCENE is written in scene mode and in
        // configuration mode; one with ATTR_CONFIG alone is left out of scenes.
        case MODE_SCENE: return (attr & VxProperty::ATTR_CONFIG) == 0 || (attr & VxProperty::ATTR_SCENE) != 0;
        case MODE_CONFIG: return (attr & VxProperty::ATTR_CONFIG) != 0;
        default: return true;
    }
}

bool VxSerializer::isRead(const VxProperty& property, bool binary) {
    const u32 unwritten = VxProperty::ATTR_NOSAVE | (binary ? VxProperty::ATTR_NODESC : 0u);
    if (!property.hasAttr(unwritten)) return true;
    return property.getType() == VX_TYPE_CLASS && property.isResizable() && property.mpSetter != nullptr;
}

namespace vxserializer {

void* scratchAlloc(u64 size) {
    // Zero bytes give null, which callers such as rehash take as failure. The upper bound keeps
    // the cast to u32 lossless.
    if (size == 0 || size > 0xFFFFFFF0u) return nullptr;
    VxAllocator* allocator = getCategoryAllocator(kSerializerTemporaryCategory);
    return allocator ? allocator->alloc(static_cast<u32>(size), 16) : nullptr;
}

void scratchFree(void* p) {
    if (!p) return;
    if (VxAllocator* allocator = getCategoryAllocator(kSerializerTemporaryCategory)) allocator->free(p);
}

bool hasValueForm(u32 type) {
    if (type >= VX_TYPE_CUSTOM) return type <= 0xFF;  // custom codes, as far as a type byte reaches
    switch (type) {
        case VX_TYPE_UNDEFINED:
        case VX_TYPE_EVENT:
        case VX_TYPE_GROUP:
        case VX_TYPE_PAGEBEGIN:
        case VX_TYPE_PAGEEND:
        case VX_TYPE_EVENT32:
        case VX_TYPE_ARRAY:
        case VX_TYPE_GROUPEND:
        case VX_TYPE_FLOAT3X3:
        case VX_TYPE_FLOAT4X3:
        case VX_TYPE_FLOAT4X4:
        case VX_TYPE_ENUMLIST:
        case VX_TYPE_FLOAT3X4:
        case VX_TYPE_EVENT64: return false;
        // Codes from VX_TYPE_BUILTIN_COUNT up to VX_TYPE_CUSTOM belong to no type and are refused
        // here.
        default: return type < VX_TYPE_BUILTIN_COUNT;
    }
}

// ---- ObjectIndex ----

u32 ObjectIndex::hash(const void* key, u32 mask) {
    // The mask keeps only low bits, which barely differ between aligned addresses, so the higher
    // bits are mixed down first.
    u64 v = reinterpret_cast<uintptr_t>(key);
    v ^= v >> 33;
    v *= 0xFF51AFD7ED558CCDull;
    v ^= v >> 33;
    return static_cast<u32>(v) & mask;
}

u32 ObjectIndex::find(const void* key) const {
    // A null key marks an empty slot and can't be looked up; idKey adds 1 to class ids for this
    // reason.
    if (!mpSlots || !key) return kNone;
    const u32 mask = mSlotCount - 1;
    // Linear probing that wraps through the mask: with 64 slots, 63 is followed by 0. The loop
    // needs no counter because insert keeps at least half the slots empty.
    for (u32 i = hash(key, mask);; i = (i + 1) & mask) {
        const Slot& s = mpSlots[i];
        if (s.mpKey == key) return s.mIndex;
        if (!s.mpKey) return kNone;
    }
}

// The slot count must be a power of two, since the mask is derived from it, and must leave empty
// slots. On failure the old table stays as it was.
bool ObjectIndex::rehash(u32 slotCount) {
    auto* slots = static_cast<Slot*>(scratchAlloc(static_cast<u64>(slotCount) * sizeof(Slot)));
    if (!slots) return false;
    std::memset(static_cast<void*>(slots), 0, static_cast<size_t>(slotCount) * sizeof(Slot));
    const u32 mask = slotCount - 1;
    for (u32 i = 0; i < mSlotCount; ++i) {
        const Slot& s = mpSlots[i];
        if (!s.mpKey) continue;
        // Places depend on the mask, so each key is probed afresh. Keys are already distinct and
        // need no comparison.
        u32 j = hash(s.mpKey, mask);
        while (slots[j].mpKey) j = (j + 1) & mask;
        slots[j] = s;
    }
    scratchFree(mpSlots);
    mpSlots = slots;
    mSlotCount = slotCount;
    return true;
}

// Inserting a key that is present replaces its index and leaves mUsed alone. False means a null
// key or no room to grow; earlier entries remain.
bool ObjectIndex::insert(const void* key, u32 index) {
    if (!key) return false;
    // At most half full.
    if (static_cast<u64>(mUsed + 1) * 2 > mSlotCount) {
        // The first insert makes 64 slots. With 32 used, the next gives 33 * 2 = 66 > 64 and
        // doubles the table to 128.
        const u64 next = mSlotCount ? static_cast<u64>(mSlotCount) * 2 : 64;
        if (next > 0x40000000u || !rehash(static_cast<u32>(next))) return false;
    }
    const u32 mask = mSlotCount - 1;
    u32 i = hash(key, mask);
    while (mpSlots[i].mpKey && mpSlots[i].mpKey != key) i = (i + 1) & mask;
    if (!mpSlots[i].mpKey) ++mUsed;
    mpSlots[i] = Slot{key, index};
    return true;
}

// Keeps the slots allocated for the next use.
void ObjectIndex::clear() {
    if (mpSlots) std::memset(static_cast<void*>(mpSlots), 0, static_cast<size_t>(mSlotCount) * sizeof(Slot));
    mUsed = 0;
}

// ---- LoadLedger ----

namespace {

bool holdsLinks(u32 type) {
    return type == VX_TYPE_CLASS || type == VX_TYPE_CLASSREF || type == VX_TYPE_PROPERTY ||
        type == VX_TYPE_PROPERTYLIST;
}

// Clears every property of the object that holds one of the objects, or a
// reference into one.
void clearLinks(VxObject* object, const ObjectIndex& objects) {
    VxPropertyList list;
    object->registerProperties(&list);
    for (VxProperty* record = list.getHead(); record; record = record->getNext()) {
        const u32 type = record->getType();
        if (!holdsLinks(type)) continue;
        // Works on a copy, so that setIndex does not move the list's own record.
        VxProperty p = *record;
        const u32 count = p.isIndexed() ? p.getCount() : 1;
        for (u32 k = 0; k < count; ++k) {
            p.setIndex(k);
            if (type == VX_TYPE_CLASS || type == VX_TYPE_CLASSREF) {
                // A null link is never found in the index and is left alone.
                if (objects.find(p.getObject()) != ObjectIndex::kNone) p.setObject(nullptr);
                continue;
            }
            VxProperty ref;
            if (p.getProperty(ref) && objects.find(ref.getOwner()) != ObjectIndex::kNone) p.setProperty(VxProperty{});
        }
    }
}

}  // namespace

void LoadLedger::made(VxObject* object) {
    // What cannot be noted is never deleted.
    if (object && !mCreated.push(object)) attach(object);
}

// Must be called before the object's properties are set. An object filled again is noted once; a
// failed note sets mUntracked, which makes undo keep attached objects.
void LoadLedger::filling(VxObject* object) {
    if (!object || mFilledIndex.find(object) != ObjectIndex::kNone) return;
    if (!mFilledIndex.insert(object, 1) || !mFilled.push(object)) mUntracked = true;
}

void LoadLedger::finish(VxObject* root) {
    for (u32 i = 0; i < mCreated.size(); ++i) {
        VxObject* o = mCreated[i];
        // The root goes to the caller, so it survives although no property took it.
        if (o != root && mAttached.find(o) == ObjectIndex::kNone) delete o;
    }
}

void LoadLedger::undo() {
    ObjectIndex made;
    for (u32 i = 0; i < mCreated.size() && !mUntracked; ++i) {
        if (!made.insert(mCreated[i], 1)) mUntracked = true;
    }
    if (!mUntracked) {
        // Links are cleared while every object still exists, because the filled objects can
        // include created ones that are deleted below.
        for (u32 i = 0; i < mFilled.size(); ++i) clearLinks(mFilled[i], made);
    }
    for (u32 i = mCreated.size(); i-- > 0;) {
        VxObject* o = mCreated[i];
        // Without every link cleared, an object some property took may
        // still be reached from elsewhere.
        if (mUntracked && mAttached.find(o) != ObjectIndex::kNone) continue;
        delete o;
    }
    // A later finish or undo then finds nothing to delete twice.
    mCreated.clear();
}

// ---- CLocaleScope ----

CLocaleScope::CLocaleScope() {
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (!c) return;
    mpLocale = c;
    // uselocale changes the calling thread only, so the scope must end on the thread that opened
    // it.
    mpPrevious = uselocale(c);
}

CLocaleScope::~CLocaleScope() {
    if (!mpLocale) return;
    // The previous locale is put back first, since a locale still in use must not be freed.
    uselocale(static_cast<locale_t>(mpPrevious));
    freelocale(static_cast<locale_t>(mpLocale));
}

}  // namespace vxserializer
