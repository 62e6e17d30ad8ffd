/*
 * Keeps a group's records in slots, each with its ownership state and at most one event.
 * createRecords empties the slots, lets buildKeys refill them through addRecord and offers the
 * records to the shared memory; updateRecords then turns raised update flags into events for the
 * node, and releaseRecords gives the registered records up. The sorted name index holds slot
 * numbers, so slots and index are filled and cleared together.
 */
#include "game/common/cQelRecordGroup.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/base/VxAssert.h"
#include "engine/core/VxErrorHandler.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelSharedMemoryEvent.h"

using nNetwork::nSharedMemory2::Object;

namespace {
// Shared by all groups, so no two states get the same stamp. Relaxed order is enough, since only
// uniqueness counts.
std::atomic<u64> sNextStamp{1};
}  // namespace

cQelRecordGroup::cQelRecordGroup() { restamp(); }

cQelRecordGroup::~cQelRecordGroup() { clearSlots(); }

void cQelRecordGroup::restamp() { mStamp = sNextStamp.fetch_add(1, std::memory_order_relaxed); }

void cQelRecordGroup::addRecord(cQelRecordBase* record) {
    if (!record) return;
    // The slot number is taken before the push, so it is the new record's own. Sorting by hash,
    // then slot, makes findRecord return the first added of two records with the same name.
    const std::pair<u32, u32> entry(nNetwork::nSharedMemory2::CRecord::keyOf(record->mName.getText()),
                                    static_cast<u32>(mSlots.size()));
    mIndex.insert(std::upper_bound(mIndex.begin(), mIndex.end(), entry), entry);
    mSlots.push_back({record, nullptr, false});
    restamp();
}

bool cQelRecordGroup::isOwnStation(u32 station) const {
    return !mpCommon || station == mpCommon->getStationA() || station == mpCommon->getStationB();
}

void cQelRecordGroup::checkStation(u32 station, const char* message) const {
    if (!isOwnStation(station)) VxErrorHandler::fatal(message, static_cast<int>(station + 1));
}

void cQelRecordGroup::createRecords(Object* memory) {
    clearSlots();
    buildKeys();
    // A registered record belongs to the shared memory from then on.
    for (Slot& s : mSlots) s.registered = memory && memory->addRecord(s.record);
}

// A record that was not registered still belongs to the group and is deleted here; a registered
// one is left to the shared memory.
void cQelRecordGroup::clearSlots() {
    for (Slot& s : mSlots) {
        delete s.event;
        if (!s.registered) delete s.record;
    }
    mSlots.clear();
    mIndex.clear();
    restamp();
}

cQelRecordBase* cQelRecordGroup::findRecord(const char* key) const {
    return key ? findRecord(key, nNetwork::nSharedMemory2::CRecord::keyOf(key)) : nullptr;
}

cQelRecordBase* cQelRecordGroup::findRecord(const char* key, u32 hash) const {
    if (!key) return nullptr;
    // Slot 0 in the search pair lands on the first entry of the hash: with (5,2), (7,1), (7,4) a
    // search for 7 starts at (7,1). The name comparison then settles hash collisions.
    auto at = std::lower_bound(mIndex.begin(), mIndex.end(), std::pair<u32, u32>(hash, 0));
    for (; at != mIndex.end() && at->first == hash; ++at) {
        const cQelRecordBase* record = mSlots[at->second].record;
        if (record && std::strcmp(record->mName.getText(), key) == 0) return mSlots[at->second].record;
    }
    return nullptr;
}

void cQelRecordGroup::updateRecords(cQelNetworkSharedMemory* node) { writeRaised(node, 0, getRecordCount()); }

void cQelRecordGroup::writeRaised(cQelNetworkSharedMemory* node, u32 first, u32 count) {
    Object* memory = node ? node->getMemory() : nullptr;
    for (u32 i = first; i < first + count && i < mSlots.size(); ++i) {
        Slot& s = mSlots[i];
        if (!s.record) continue;
        if (s.event && !s.event->isActive() && s.event->isDone()) {
            // A change that did not reach the owner goes again.
            if (!s.event->isCompleted()) s.record->raiseUpdate();
            delete s.event;
            s.event = nullptr;
        }
        // A flag raised while an event is pending stays raised, and is served once that event has
        // finished.
        if (s.event || !s.record->isUpdateRaised()) continue;
        // Skipping before the flag is cleared keeps the change waiting for a later step.
        if (!memory || !memory->findRecordByKey(s.record->mKey)) continue;
        // The flag is cleared before the event starts, so a change made while it runs raises it
        // anew and gets its own write.
        VX_ASSERT(s.record->getUpdateFlag());  // raised, so the kind has one
        *s.record->getUpdateFlag() = 0;
        s.event = new cQelSharedMemoryEvent();
        s.event->startLockWriteUnlock(s.record);
        node->addEvent(s.event);
    }
}

// Slots and index stay, so the record count does not change, but findRecord no longer finds the
// released records.
void cQelRecordGroup::releaseRecords(Object* memory) {
    for (Slot& s : mSlots) {
        if (s.record && s.registered && memory) memory->removeRecord(s.record->mName.getText());
        if (s.registered) s.record = nullptr;
    }
    restamp();
}

namespace {
// The ring's dates and sequences; false for a ring that is not all ring records.
bool ringOf(const cQelRecordGroup* g, u32 first, u32 n, s64* dates, u8* sequences) {
    // The callers' arrays hold 64 entries, hence the upper limit.
    if (n == 0 || n > 64 || first + n > g->getRecordCount()) return false;
    for (u32 i = 0; i < n; ++i) {
        cQelRecordBase* r = g->getRecord(first + i);
        const s64* d = r ? r->getRingDate() : nullptr;
        const u8* q = r ? r->getRingSequence() : nullptr;
        if (!d || !q) return false;
        dates[i] = *d;
        sequences[i] = *q;
    }
    return true;
}
}  // namespace

cQelRecordBase* cQelRecordGroup::addRingEntry(u32 first, u32 n, s64 now) {
    s64 dates[64];
    u8 sequences[64];
    if (!ringOf(this, first, n, dates, sequences)) return nullptr;
    u32 index = 0;
    u8 sequence = 0;
    cQelRecordBase::ringNext(dates, sequences, n, &index, &sequence);
    cQelRecordBase* r = getRecord(first + index);
    VX_ASSERT(index < n && r && r->getRingDate());  // ringOf saw every record of the ring
    // Date and sequence are captured by value because the change may be made again on a later
    // frame, when these locals are gone.
    r->applyChange([now, sequence](cQelRecordBase& x) {
        *x.getRingDate() = now;
        *x.getRingSequence() = sequence;
    });
    return r;
}

// The result counts from `first`: with first 10, a result of 3 means record 13. A range that
// ringOf refuses also gives -1.
s32 cQelRecordGroup::newestInRing(u32 first, u32 n) const {
    s64 dates[64];
    u8 sequences[64];
    if (!ringOf(this, first, n, dates, sequences)) return -1;
    u32 index = 0;
    u8 sequence = 0;
    s32 newest = -1;
    cQelRecordBase::ringNext(dates, sequences, n, &index, &sequence, &newest);
    return newest;
}

bool cQelRecordGroup::isRegistered(cQelNetworkSharedMemory* node, const cQelRecordBase* record) {
    Object* memory = node ? node->getMemory() : nullptr;
    return record && memory && memory->findRecordByKey(record->mKey);
}
