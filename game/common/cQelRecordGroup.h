#pragma once
// What every record group shares: its records, each with at most one
// pending event, created, stepped and released through the node. A setter
// raises a record's update flag; the per-frame step turns a raised flag
// into a lock-write-unlock. An operation that did not get through raises
// the flag again, so the next frame retries it; the setters' changes are
// then made again on the record as it stands by then (another program's
// write may have replaced it), so the retry never writes stale values.

#include <utility>
#include <vector>

#include "engine/core/VxObject.h"
#include "game/common/cQelPcStations.h"
#include "game/common/cQelRecordBase.h"

class cQelNetworkSharedMemory;
class cQelSharedMemoryEvent;

class cQelRecordGroup : public VxObject {
public:
    cQelRecordGroup();
    ~cQelRecordGroup() override;

    // Builds the group's records with their keys and registers them.
    void createRecords(nNetwork::nSharedMemory2::Object* memory);
    virtual void updateRecords(cQelNetworkSharedMemory* node);
    void releaseRecords(nNetwork::nSharedMemory2::Object* memory);
    // Called by the game flow's record-group accessor; nothing here.
    virtual void onAccess(s32 value) { (void)value; }

    // The PC's two stations, which the entries for a station are checked
    // against; without them (the center program) nothing is checked.
    void setCommon(const cQelPcStations* common) { mpCommon = common; }
    const cQelPcStations* getCommon() const { return mpCommon; }
    bool isOwnStation(u32 station) const;

    // Changes whenever the group's records do (built, released, cleared) and
    // is never the same for two states of any two groups: what a caller found
    // in the group holds while the stamp stays.
    u64 getStamp() const { return mStamp; }

    u32 getRecordCount() const { return static_cast<u32>(mSlots.size()); }
    cQelRecordBase* getRecord(u32 i) const { return i < mSlots.size() ? mSlots[i].record : nullptr; }
    // The record built with the key (its name); null when there is none or
    // it was released. The second form takes the key's hash
    // (CRecord::keyOf), for a caller that looks the same key up every frame
    // and hashes it once.
    cQelRecordBase* findRecord(const char* key) const;
    cQelRecordBase* findRecord(const char* key, u32 hash) const;
    cQelSharedMemoryEvent* getPendingEvent(u32 i) const { return i < mSlots.size() ? mSlots[i].event : nullptr; }

    // Places a new entry in the ring of n records that starts at `first`
    // (a record index of this group): date, next sequence, update raised;
    // the caller fills the entry's values.
    cQelRecordBase* addRingEntry(u32 first, u32 n, s64 now);
    // The newest record of such a ring by the ring rule, -1 when it is empty.
    s32 newestInRing(u32 first, u32 n) const;
    // The record at i as its kind, null for another kind or past the end.
    template <typename T>
    T* recordAs(u32 i) const {
        return dynamic_cast<T*>(getRecord(i));
    }
    // The record is in the node's shared memory.
    static bool isRegistered(cQelNetworkSharedMemory* node, const cQelRecordBase* record);

protected:
    // Called by createRecords: the group's keys, through addRecord.
    virtual void buildKeys() = 0;
    // A record of the group's own kind, owned by the group until registered.
    void addRecord(cQelRecordBase* record);
    // Ends the program with the message (a "%d" for station + 1) when the
    // station is not one of the PC's two.
    void checkStation(u32 station, const char* message) const;
    // The update-flag path alone: finished events deleted, raised flags
    // turned into lock-write-unlock events handed to the node.
    void writeRaised(cQelNetworkSharedMemory* node, u32 first, u32 count);

private:
    struct Slot {
        cQelRecordBase* record;
        cQelSharedMemoryEvent* event;
        bool registered;
    };
    void clearSlots();
    std::vector<Slot> mSlots;
    // (hash of the record's name, slot), by hash, then slot: a key is found
    // by its hash and compared with the names of that hash, first slot first.
    std::vector<std::pair<u32, u32>> mIndex;
    u64 mStamp;
    void restamp();
    const cQelPcStations* mpCommon = nullptr;
};
