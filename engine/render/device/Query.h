#pragma once
// Occlusion queries in a ring of four device queries: the command-list
// executor begins and ends them (markBegin, markEnd) as it meets query
// records, and the owner reads the results in issue order (getResult,
// pollResult). A slot is free again once its result has been read, so at
// most three queries are in flight; a begin while the ring is full, or
// while a query is open, is ignored, as is an end without an accepted begin.

#include "engine/render/device/Buffer.h"

namespace platform::gpu {
class Query;
}

namespace nDraw {

class Query : public Buffer {
    VX_DTI_DECLARE(Query)

public:
    static constexpr u32 kRingSize = 4;
    // getResult's answer while no result is there.
    static constexpr u32 kNoResult = 0xFFFFFFFFu;

    Query() : Query(0) {}
    explicit Query(u32 kind);
    ~Query() override;

    void markBegin();
    void markEnd();
    // The sample count of the oldest query not yet read, or kNoResult while
    // the device has none (or nothing was ended).
    u32 getResult();
    // The same, with the frame the query was ended in; -1 (and *issueFrame
    // untouched) when there is none. Counts above the s32 range read as its
    // largest value.
    s32 pollResult(s32* issueFrame);

    u32 getWriteIndex() const { return mWriteIndex; }
    u32 getReadIndex() const { return mReadIndex; }
    bool isBegun() const { return mBegun != 0; }

private:
    // Reads the result of the read slot and frees it; false while the device
    // has none.
    bool readOldest(u64* samples, s32* frame);

    u32 mWriteIndex = 0;
    u32 mReadIndex = 0;
    u8 mBegun = 0;
    u32 mKind;
    s32 mFrame[kRingSize] = {};
    platform::gpu::Query* mpQuery[kRingSize] = {};
    u32 mDataSize = 0;
};

class OcclusionQuery : public Query {
    VX_DTI_DECLARE(OcclusionQuery)

public:
    OcclusionQuery() : Query(0) {}
    explicit OcclusionQuery(u32 kind) : Query(kind) {}
};

}  // namespace nDraw
