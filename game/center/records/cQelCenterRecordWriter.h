#pragma once
// The center's side of the shared-memory records: the center data block is
// the cabinet's persistent truth, and the records are what the satellites
// see and what their test modes edit. Once at boot the writer fills the
// records the center owns from the block; every frame it keeps block and
// records in step: it publishes the center's records when the block
// changed, takes into the block what stations and test modes wrote, turns
// the stations' payout differences into center totals, and acts on the
// center-pocket clear request.
//
// Publishing a record queues a lock-write-unlock on the shared-memory node
// and keeps it as the record's pending write; while it is pending the
// record is neither published again nor taken into the block. A record
// the shared memory does not hold is skipped.
//
// Frame thread only.

#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/base/VxTypes.h"

class cQelCenterRecord;
class cQelNetworkSharedMemory;
class cQelRecordBase;
class cQelRecordGroup;
class cQelSharedMemoryEvent;

class cQelCenterRecordWriter {
public:
    static constexpr u32 kStations = 6;
    static constexpr u32 kErrorRing = 40;
    static constexpr u32 kJackpotRing = 10;
    static constexpr u32 kPayoutValues = 14;

    cQelCenterRecordWriter() = default;
    // Frees the pending writes: the node must not be stepped afterwards.
    ~cQelCenterRecordWriter();
    cQelCenterRecordWriter(const cQelCenterRecordWriter&) = delete;
    cQelCenterRecordWriter& operator=(const cQelCenterRecordWriter&) = delete;

    // Once: the center's records from the block (a cQelCenterRecord, aligned
    // as one).
    void load(cQelNetworkSharedMemory* node, u8* centerData);
    // Fills every record the load fills from the block, publishing none:
    // before the link takes its first member, so that the images the
    // center hands a joiner are the block's, never the records' defaults.
    void prime(cQelNetworkSharedMemory* node, u8* centerData);
    // One frame of synchronisation; now is the calendar time (seconds
    // since 1970) for the center-pocket clear.
    void sync(cQelNetworkSharedMemory* node, u8* centerData, s64 now);

    // The unsigned sum of the seventeen values station s holds in the block.
    static u32 getAttendantTotal(const u8* centerData, u32 s);

    bool isPending(const cQelRecordBase* record) const { return mPending.count(record) != 0; }
    u8 mLastPayoutCounter[kStations] = {};
    s32 mLastDifference[kStations][kPayoutValues] = {};
    u8 mLastClearRequest = 0;

private:
    // Queues the record's write; false when it is pending or not held.
    bool publish(cQelRecordBase* record);
    void useNode(cQelNetworkSharedMemory* node);
    void releaseFinished();

    // The income and attendant records from the block (all at the load,
    // those that differ afterwards).
    void playLog(cQelCenterRecord& cd, bool load);
    void loadErrors(cQelCenterRecord& cd);
    void loadJackpots(cQelCenterRecord& cd);
    void loadStationLogs(cQelCenterRecord& cd);
    void loadSettings(cQelCenterRecord& cd);
    void loadPayout(cQelCenterRecord& cd);
    void loadMechanics(cQelCenterRecord& cd);
    void loadInspection(cQelCenterRecord& cd);
    void syncErrors(cQelCenterRecord& cd);
    void syncJackpots(cQelCenterRecord& cd);
    void syncStationLogs(cQelCenterRecord& cd);
    void syncVolumes(cQelCenterRecord& cd);
    void syncPayoutSettings(cQelCenterRecord& cd);
    void syncPayoutControl(cQelCenterRecord& cd);
    void syncSettings(cQelCenterRecord& cd);
    void syncMechanics(cQelCenterRecord& cd);
    void syncInspection(cQelCenterRecord& cd);
    void syncCenterPocketClear(cQelCenterRecord& cd, s64 now);

    // The record of one of the writer's keys in the group, as its kind
    // (null for another kind or none): looked up by name the first time and
    // again after the group's records changed.
    template <class T, class Key>
    T* find(cQelRecordGroup* group, const Key& key);
    struct Found;
    Found& lookUp(cQelRecordGroup* group, u32 index, const char* name, u32 hash);

    cQelNetworkSharedMemory* mpNode = nullptr;
    std::unordered_map<const cQelRecordBase*, cQelSharedMemoryEvent*> mPending;
    // The load's writes not yet taken by their records' owners, with the
    // image each record had from the block.
    struct LoadWrite {
        cQelRecordBase* record = nullptr;
        std::vector<u8> image;
    };
    std::unordered_map<const cQelRecordBase*, LoadWrite> mLoadWrites;
    bool mLoading = false;
    bool mPriming = false;
    void fillFromBlock(cQelCenterRecord& cd);
    // What each key found, in which group and at which of its stamps, and
    // the record as the kind last asked for.
    struct Found {
        const cQelRecordGroup* group = nullptr;
        u64 stamp = 0;
        cQelRecordBase* record = nullptr;
        const std::type_info* kind = nullptr;
        void* asKind = nullptr;
    };
    std::vector<Found> mFound;
};
