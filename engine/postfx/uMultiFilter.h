#pragma once
// The base of the multi-filters: one filter unit per view that many effect
// instances share. Every frame the effect system submits one entry per
// visible instance (an entry header, then the kind's parameter block); the
// draw ranks the entries of the frame, keeps the best four and draws up to
// mDrawMax of them through the kind's pass, the best last. A move that
// finds no entry since the previous one ends the unit.
//
// The kinds (bloom, radial blur, colour correction, god rays) give the
// parameter block and its operations through the hooks below; a kind's
// destructor calls releaseEntries so that its own release runs.
//
// Submissions come from the effect system under its lock; draw runs later in
// the unit manager's draw pass, move on the unit's move line.

#include "engine/math/VxVector.h"
#include "engine/scene/uFilter.h"

class uMultiFilter : public uFilter {
    VX_DTI_DECLARE(uMultiFilter)

public:
    static constexpr u32 kRankSlots = 4;
    static constexpr u32 kIntensityViews = 12;

    // What every entry starts with.
    struct EntryHeader {
        u32 mViewMask;  // bits 0-13
        u32 mRankKey1;  // larger ranks first
        u32 mRankKey2;
        u32 mSourceKey[3];  // the last tie-breakers; keys 0 and 1 name the source
        f32 mIntensity[kIntensityViews];  // per view; views 12 and 13 use element 0
    };
    static_assert(sizeof(EntryHeader) == 72);
    // The parameter block follows the header on a 16-byte boundary (its
    // vectors are aligned), in the entries and in a submitted source alike.
    static constexpr u32 kParamOffset = (sizeof(EntryHeader) + 15u) & ~15u;

    // A place of the ranking list (index -1: empty).
    struct Rank {
        s32 mIndex;
        u32 mRankKey1;
        u32 mRankKey2;
        s32 mDepth;
        u32 mSourceKey[3];
        f32 mIntensity;
    };

    uMultiFilter() = default;
    ~uMultiFilter() override;

    void registerProperties(VxPropertyList* list) override;
    // Ends the unit when nothing was submitted since the last move (the
    // first move only starts it); otherwise opens the next frame's entries.
    void move() override;
    // Ranks the frame's entries and draws the best of them.
    void draw(cDraw* draw) override;

    // Room for n entries (nothing changes when it is the room there is);
    // the entries submitted so far are dropped. False when the unit has no
    // room (0 entries).
    virtual bool setEntryCapacity(u32 n);
    u32 getEntryCapacity() const { return mDrawNum; }
    // 0 gives 1, more than 4 gives 4; answers the value set (0 for 0).
    u32 setDrawMax(u32 n);
    // Submits one entry for this frame: a header followed by the kind's
    // parameter block. False when the entries are full or missing.
    bool addEntry(const void* source);
    // The effect system's submission (the blur kind's extra value is the
    // kind's own).
    virtual void addRequest(const void* request, u32 extra);

    // The entry's address, null when there is none.
    EntryHeader* getEntry(u32 index) const;
    void* getParam(u32 index) const;
    // The ranking list the last draw built.
    const Rank& getRank(u32 k) const { return mRanks[k < kRankSlots ? k : 0]; }
    // The ranking of an entry: false when it does not rank before `other`.
    static bool ranksBefore(const Rank& entry, const Rank& other);
    // The intensity of a header for a view (element 0 from view 12 on).
    static f32 viewIntensity(const EntryHeader& header, u32 view);
    u32 getEntrySize() const;

    u32 mDrawNum = 0;  // entries allocated
    u32 mDrawMax = 1;  // ranked entries drawn per frame, 1-4
    u32 mEntry = 0;  // entries submitted since the last move

protected:
    // ---- The kind's parameter block ----
    virtual u32 getParamSize() const { return 0; }
    virtual void resetParam(void*) {}
    // Copies every field but the block's own work resources.
    virtual void assignParam(void*, const void*) {}
    // Whether the block's work resources are all there.
    virtual bool hasResources(const void*) const { return true; }
    virtual void releaseParam(void*) {}
    virtual void createResources(void*) {}
    // The ranked intensity of an entry for the context's view (only asked
    // when the entry's views meet the filter's), and its depth from the
    // plane.
    virtual f32 rankParam(cDraw*, const EntryHeader& header, const void*) { return viewIntensity(header, 0); }
    virtual s32 getEntryDepth(const VxVector4&, u32) { return 0; }
    virtual void drawEntry(cDraw*, u32, f32) {}

    // Entries zeroed, source keys of the first all ones, blocks reset: the
    // count asked for, also when the entries could not be had (they are
    // then left as they were).
    u32 allocEntries(u32 count);
    // Each block released, the entries freed.
    void releaseEntries();
    // The ranked intensity: 0 unless the entry's views meet the filter's.
    f32 rankEntry(cDraw* draw, const EntryHeader& header, const void* param);

private:
    void clearRanks();
    void insertRank(const Rank& rank);

    u8* mpEntries = nullptr;
    bool mStarted = false;
    Rank mRanks[kRankSlots] = {};
};
