/*
 * Keeps a list of start positions with their probabilities and moves it to and from an object
 * file. The table owns its entries through raw pointers, so clear(), resizeEntries() and
 * setEntryProperty() delete what they drop. The property list exposes the entries by index, with a
 * resize function and a setter that takes over an object. load() fills a separate table and swaps
 * the lists on success.
 */
#include "game/common/rQelMapInitialPosition.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"

VX_DTI_DEFINE(rQelMapInitialPosition, cResource, 0);
VX_DTI_DEFINE_NAMED(rQelMapInitialPosition::PositionProbability, "rQelMapInitialPosition::PositionProbability",
                    VxObject, 0);

void rQelMapInitialPosition::PositionProbability::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U8>(this, "mMapPosition", &mMapPosition);
    list->addMember<VX_TYPE_U8>(this, "mProbability", &mProbability);
}

rQelMapInitialPosition::rQelMapInitialPosition() { mAttr = 18; }

rQelMapInitialPosition::~rQelMapInitialPosition() { clear(); }

// The pointers are dropped right after the deletes, so a second call, such as unload() followed by
// the destructor, finds an empty list.
void rQelMapInitialPosition::clear() {
    for (PositionProbability* e : mEntries) delete e;
    mEntries.clear();
}

void rQelMapInitialPosition::add(u8 mapPosition, u8 probability) {
    // A full table ignores the new entry without telling the caller.
    if (mEntries.size() >= kMaxEntries) return;
    auto* e = new PositionProbability();
    e->mMapPosition = mapPosition;
    e->mProbability = probability;
    mEntries.push_back(e);
}

u8 rQelMapInitialPosition::getMapPosition(u32 i) const { return i < mEntries.size() ? mEntries[i]->mMapPosition : 0; }

u8 rQelMapInitialPosition::getProbability(u32 i) const { return i < mEntries.size() ? mEntries[i]->mProbability : 0; }

// Entries at position 0 do not count: (1, 30), (0, 50) and (5, 70) give 100. With at most 256
// entries of at most 255 each, the sum stays within 65,280.
u32 rQelMapInitialPosition::getTotalProbability() const {
    u32 total = 0;
    for (const PositionProbability* e : mEntries)
        if (e->mMapPosition != 0) total += e->mProbability;
    return total;
}

// A count above kMaxEntries is refused before anything changes. Shrinking deletes from the back;
// growing from 3 to 5 appends two entries with position and probability 0, so no slot is left
// null.
bool rQelMapInitialPosition::resizeEntries(u32 n) {
    if (n > kMaxEntries) return false;
    while (mEntries.size() > n) {
        delete mEntries.back();
        mEntries.pop_back();
    }
    while (mEntries.size() < n) mEntries.push_back(new PositionProbability());
    return true;
}

void rQelMapInitialPosition::setEntryProperty(VxObject* entry, u32 i) {
    // Setting an entry to itself must stop here, because the code below would delete the object
    // and then store its pointer.
    if (i >= mEntries.size() || entry == mEntries[i]) return;
    // The type is checked before the cast. A null or an object of another class leaves the slot
    // unchanged and is not taken over.
    auto* e = entry && entry->isKindOf(&PositionProbability::DTI) ? static_cast<PositionProbability*>(entry) : nullptr;
    if (!e) return;
    delete mEntries[i];
    mEntries[i] = e;
}

bool rQelMapInitialPosition::load(VxStream* stream) {
    // Loaded into a table of its own first: a refused file changes nothing.
    rQelMapInitialPosition read;
    VxSerializer s;
    if (!s.setObjectCapacity(0x10000).loadBinary(stream, kFormatId, &read)) return false;
    // The old entries are freed before the swap, so the local table receives an empty list and its
    // destructor has nothing to delete.
    clear();
    mEntries.swap(read.mEntries);
    return true;
}

bool rQelMapInitialPosition::save(VxStream* stream) {
    VxSerializer s;
    return s.setObjectCapacity(0x10000).saveBinary(stream, kFormatId, this, VxSerializer::MODE_ALL,
                                                   &rQelMapInitialPosition::DTI);
}

void rQelMapInitialPosition::registerProperties(VxPropertyList* list) {
    // Only the table's own list reaches the file: the resource's bookkeeping
    // stays out of it.
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &rQelMapInitialPosition::getEntryProperty,
                             &rQelMapInitialPosition::setEntryProperty, &rQelMapInitialPosition::getCount,
                             &rQelMapInitialPosition::resizeEntries>(this, "mpPositionProbability");
    // Both figures are computed from the entries, so they have no setter and are kept out of the
    // file.
    list->addAccessor<VX_TYPE_U32, &rQelMapInitialPosition::getCount>(
        this, "Count", VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
    list->addAccessor<VX_TYPE_U32, &rQelMapInitialPosition::getTotalProbability>(
        this, "Total Probability", VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
}
