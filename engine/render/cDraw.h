#pragma once
// The draw recorder: the state a unit's draw call reads (the view being
// drawn, the sort word, the draw-mode masks, the view key and the render
// target's size), the words it records, and the frame's command list: tags
// (sort key, record) in the tag array the render system hands it each
// frame, named sections that nest, and command records taken from the
// render system's frame command memory in 4 KB windows.
//
// A context forks into worker recorders that take its state and record on
// their own; joining appends what each recorded to the context, in
// recorder order. A recorder is used by one thread at a time.
//
// The list is closed by finish(), which hands the render system its
// top-level tags; the tags are left in recording order for now.

#include <vector>

#include "engine/core/VxObject.h"
#include "engine/render/device/CommandList.h"

class cDraw : public VxObject {
    VX_DTI_DECLARE(cDraw)

public:
    // Nested sections (and pushed states) a recorder keeps.
    static constexpr u32 kSectionDepth = 5;
    static constexpr u32 kMaxBranches = 256;
    static constexpr u32 kCommandWindow = 4096;

    cDraw() = default;
    cDraw(const cDraw&) = delete;
    cDraw& operator=(const cDraw&) = delete;

    void registerProperties(VxPropertyList* list) override;

    // Appends one recorded word.
    void record(u32 word) { mCommands.push_back(word); }
    const std::vector<u32>& getCommands() const { return mCommands; }
    void clearCommands() { mCommands.clear(); }

    // Prepares the first n recorders to record for the context: each takes
    // the context's state, a share of its tag scratch and starts with
    // nothing recorded.
    static void fork(const cDraw& context, cDraw* recorders, u32 n);
    // Appends what the first n recorders recorded to the context, recorder
    // 0 first, and empties them.
    static void join(cDraw& context, cDraw* recorders, u32 n);

    // ---- The frame's list ----
    // Starts a frame's recording into tags (n of them: the first half for
    // the recorder, the second for workers and sorting).
    void beginFrame(nDraw::CommandTag* tags, u32 n);
    // Forgets the windows, tags, sections and branches.
    void resetRecording();
    // Opens a named section drawn for the units of viewMask.
    void beginSection(u16 viewMask, const char* name);
    // Closes the innermost section: its tags become one section record,
    // tagged at the parent level. The branch number, or -1 when no section
    // is open or the record could not be made.
    s32 endSection();
    // Closes the list; the top-level tag count.
    u32 finish();
    // Selects render-target set `set` (0-31): the low five bits of the sort
    // value.
    void setRenderTargetSet(u32 set, bool keepPriority);

    // Space for a record in the command window, or null when frame memory
    // is used up.
    void* allocCommand(u32 size);
    // Tags a record at the current sort key. False when the tag range is
    // full (the record is dropped and counted).
    bool tagCommand(const void* record);

    nDraw::CommandTag* getTags() const { return mpTags; }
    u32 getTagNum() const { return mTagNum; }
    u32 getMaxTag() const { return mMaxTag; }
    u32 getBranchNum() const { return mBranchNum; }
    u32 getSectionDepth() const { return mSectionDepth; }
    // Tags of the finished list, all levels.
    u32 getTotalTagNum() const { return mTotalTagNum; }
    // Commands and sections dropped for want of room.
    u32 getDroppedNum() const { return mDroppedNum; }
    // The sort key of a command recorded now.
    u32 getSortKey() const { return ((mSortWord & 0x1F) << 27) | ((mSortWord >> 5) & 0x7FFFFFF); }

    // Current view (draw layer): 0-11 the camera viewports, 12 the overlay,
    // 13 the common section.
    u8 mView = 0;
    // Sort value: render-target set in bits 0-4, priority in bits 5 and up.
    u32 mSortWord = 0;
    // A unit is drawn when its draw mode M meets the any-mask (A & M != 0)
    // and the match (K & M == E). A section's view mask is the any-mask.
    u16 mDrawModeAny = 0xFFFF;
    u16 mDrawModeMask = 0;
    u16 mDrawModeValue = 0;
    u32 mViewKey = 0;
    // Render-target size: width in the low 16 bits, height in the next 15.
    u32 mTargetSize = 0;

private:
    struct State {
        u8 view;
        u32 sortWord;
        u16 any;
        u16 mask;
        u16 value;
        u32 viewKey;
        u32 targetSize;
    };
    struct Section {
        const char* name;
        u32 firstTag;
        State state;
    };

    void takeState(const cDraw& other);
    State saveState() const;
    void restoreState(const State& state);

    std::vector<u32> mCommands;

    // Command window in frame memory.
    u8* mpCommandPt = nullptr;
    u8* mpCommandEnd = nullptr;
    nDraw::CommandTag* mpTags = nullptr;
    u32 mTagNum = 0;
    u32 mMaxTag = 0;
    u32 mScratchSize = 0;
    nDraw::CommandTag* mpScratch = nullptr;
    u32 mWorkerIndex = 0;
    u32 mSequence = 0;
    Section mSections[kSectionDepth] = {};
    u32 mSectionDepth = 0;
    // Sections deeper than the stack: their begin and end are skipped.
    u32 mSkippedDepth = 0;
    nDraw::SectionRecord* mBranches[kMaxBranches] = {};
    u32 mBranchNum = 0;
    u32 mTotalTagNum = 0;
    u32 mDroppedNum = 0;
};
