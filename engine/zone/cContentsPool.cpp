/*
 * Builds, reads, writes, copies and destroys the contents lists of a zone layout. Lists come in
 * three ways: built empty in an arena, read from a stream through VxSerializer, or copied from
 * another pool. The pool's mFlgNativeData tells clear() whether to run destructors in place or
 * delete, so it has to be right before any list is destroyed. Building and reading both begin with
 * clear() and leave the pool empty on failure. Copying runs from pool to list to object and reuses
 * the objects the target already has.
 */
#include "engine/zone/cContentsPool.h"

#include "engine/core/VxDTI.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"
#include "engine/core/VxStreamReader.h"
#include "engine/core/VxStreamWriter.h"
#include "engine/zone/cNativeArena.h"
#include "engine/zone/cZoneContents.h"

VX_DTI_DEFINE_NAMED(nZone::cContentsPool, "nZone::cContentsPool", VxObject, 0);
VX_DTI_DEFINE_NAMED(nZone::cContentsPool::cContentsList, "nZone::cContentsPool::cContentsList", VxObject, 0);

namespace nZone {

namespace {
constexpr u32 kPoolStored = VxProperty::ATTR_READONLY;

// Copies every saved property of src into the record of the same name and
// type of dst (both of the same class).
void copySavedProperties(VxObject* dst, VxObject* src) {
    VxPropertyList from, to;
    src->registerProperties(&from);
    dst->registerProperties(&to);
    for (u32 i = 0, n = from.getCount(); i < n; ++i) {
        const VxProperty* p = from.getAt(i);
        if (p->hasAttr(VxProperty::ATTR_NOSAVE | VxProperty::ATTR_READONLY)) continue;
        // A property is matched by type as well as name, so copyFrom works on two records of one
        // type; one without a partner is skipped.
        VxProperty* q = to.find(p->getType(), p->getName());
        if (q) q->copyFrom(*p);
    }
}
}  // namespace

cContentsPool::cContentsList::~cContentsList() { mZoneContentsArray.deleteAll(true); }

void cContentsPool::cContentsList::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_CLASS>(this, "mZoneContentsArray", &mZoneContentsArray);
    list->addMember<VX_TYPE_S32>(this, "mGroupID", &mGroupID, kPoolStored);
    list->addAccessor<VX_TYPE_U32, &cContentsList::getContentsNum>(this, "ZoneContentsNum",
                                                                   VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgNativeData", &mFlgNativeData, kPoolStored);
}

void cContentsPool::cContentsList::copyFrom(const cContentsList& other) {
    const u32 n = other.mZoneContentsArray.getLength();
    if (mZoneContentsArray.getLength() != n) mZoneContentsArray.resize(n);
    for (u32 i = 0; i < n; ++i) {
        VxObject* src = other.mZoneContentsArray.get(i);
        if (!src) continue;
        VxObject* dst = mZoneContentsArray.get(i);
        if (!dst) {
            dst = src->getDTI()->newInstance();
            // If no instance can be made, the slot stays null and the other entries are still
            // copied.
            if (!dst) continue;
            mZoneContentsArray.mpArray[i] = dst;
        }
        if (src->isKindOf(&cZoneContents::DTI) && dst->isKindOf(&cZoneContents::DTI))
            static_cast<cZoneContents*>(dst)->copyContents(*static_cast<cZoneContents*>(src));
        else
            copySavedProperties(dst, src);
    }
}

cContentsPool::cContentsPool() { mContentsListArray.mAutoDelete = true; }

cContentsPool::~cContentsPool() { clear(); }

void cContentsPool::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_CLASS>(this, "mContentsListArray", &mContentsListArray);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgNativeData", &mFlgNativeData);
}

void cContentsPool::clear() {
    if (!mFlgNativeData) {
        mContentsListArray.deleteAll(true);
        return;
    }
    // The arena owns the lists' memory.
    VxArray& a = mContentsListArray;
    // Each slot is nulled before its list is destroyed, so the array never points at a dead
    // object. The virtual destructor still runs deleteAll on the list's own contents.
    for (u32 i = a.getLength(); i-- > 0;) {
        VxObject* list = a.mpArray[i];
        a.mpArray[i] = nullptr;
        if (list) list->~VxObject();
    }
    // Emptied first, so deleteAll finds no arena list to delete.
    a.resize(0);
    a.deleteAll(true);
    mFlgNativeData = false;
}

bool cContentsPool::buildInArena(cNativeArena& arena, u32 count) {
    clear();
    // Set before the first list is built: if the third of three does not fit, clear() must destroy
    // the two before it in place, not delete them.
    mFlgNativeData = true;
    mContentsListArray.reserve(count);
    for (u32 i = 0; i < count; ++i) {
        cContentsList* list = arena.construct<cContentsList>();
        if (!list) {
            clear();
            return false;
        }
        mContentsListArray.push(list);
    }
    return true;
}

namespace {
// Objects one pool block may name.
constexpr u32 kPoolObjectTable = 0x10000;
}  // namespace

bool cContentsPool::readContents(VxStreamReader& reader, u32 listCount) {
    clear();
    VxSerializer s;
    s.setObjectCapacity(kPoolObjectTable);
    // The serializer fills the array in place; the array owns what it made.
    mContentsListArray.mAutoDelete = false;
    VxObject* got = s.readBinary(&reader, 0, &mContentsListArray);
    // Ownership is back on before the checks, so the clear() after a refused graph deletes what
    // was read.
    mContentsListArray.mAutoDelete = true;
    bool ok = got && getListCount() == listCount;
    for (u32 i = 0; ok && i < getListCount(); ++i) {
        VxObject* o = mContentsListArray.get(i);
        // Null entries are accepted. The class check matters because getList() casts without
        // testing.
        ok = !o || o->isKindOf(&cContentsList::DTI);
    }
    if (!ok) clear();
    return ok;
}

bool cContentsPool::writeContents(VxStreamWriter& writer) {
    VxSerializer s;
    s.setObjectCapacity(kPoolObjectTable);
    // Ownership is off only while writing; the former value is restored whether or not the write
    // succeeds.
    const bool owning = mContentsListArray.mAutoDelete;
    mContentsListArray.mAutoDelete = false;
    const bool ok = s.writeBinary(&writer, 0, &mContentsListArray, VxSerializer::MODE_ALL);
    mContentsListArray.mAutoDelete = owning;
    return ok;
}

cContentsPool::cContentsList* cContentsPool::getList(s32 index) const {
    if (index < 0) return nullptr;
    return static_cast<cContentsList*>(mContentsListArray.get(static_cast<u32>(index)));
}

void cContentsPool::copyFrom(const cContentsPool& other) {
    const u32 n = other.getListCount();
    mContentsListArray.resize(n);
    for (u32 i = 0; i < n; ++i) {
        const auto* src = other.getList(static_cast<s32>(i));
        if (!src) continue;
        auto* dst = getList(static_cast<s32>(i));
        if (dst) {
            // Set here because the list's own copyFrom leaves mGroupID alone.
            dst->mGroupID = src->mGroupID;
        } else {
            dst = new cContentsList(src->mGroupID);
            mContentsListArray.mpArray[i] = dst;
        }
        dst->copyFrom(*src);
    }
}

}  // namespace nZone
