/*
 * Records one frame's commands as sort-key tags that point at records in frame memory. beginFrame
 * splits the tag array in two: the lower half holds this recorder's tags, the upper half is
 * scratch that fork shares out among workers and join collects. Within a recorder's range, open
 * tags grow up from the bottom while closed sections stack down from the top, so mMaxTag falls as
 * sections close. The expected order is beginFrame, recording with balanced beginSection and
 * endSection, fork and join around worker recording, then finish.
 */
#include "engine/render/cDraw.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/render/device/sRender.h"

VX_DTI_DEFINE(cDraw, VxObject, 0);

using nDraw::CommandTag;
using nDraw::SectionRecord;

void cDraw::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mTagNum", &mTagNum, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mMaxTag", &mMaxTag, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mBranchNum", &mBranchNum, VxProperty::ATTR_READONLY);
}

void cDraw::takeState(const cDraw& other) { restoreState(other.saveState()); }

cDraw::State cDraw::saveState() const {
    // The values must follow the member order of State: the three draw-mode words share one type,
    // so a swap would compile unnoticed.
    return State{mView, mSortWord, mDrawModeAny, mDrawModeMask, mDrawModeValue, mViewKey, mTargetSize};
}

void cDraw::restoreState(const State& s) {
    mView = s.view;
    mSortWord = s.sortWord;
    mDrawModeAny = s.any;
    mDrawModeMask = s.mask;
    mDrawModeValue = s.value;
    mViewKey = s.viewKey;
    mTargetSize = s.targetSize;
}

void cDraw::fork(const cDraw& context, cDraw* recorders, u32 n) {
    if (!recorders || n == 0) return;
    // The share comes from what is left of the context's own range, which never exceeds the
    // scratch half. With 1000 tags the context has 500, and four workers get 125 each, worker 2
    // starting at scratch tag 250.
    const u32 share = context.mpScratch ? context.mMaxTag / n : 0;
    for (u32 i = 0; i < n; ++i) {
        cDraw& r = recorders[i];
        // The context may itself be one of the recorders; resetting it here would lose what it has
        // recorded.
        if (&r == &context) continue;
        r.resetRecording();
        r.mpTags = share ? context.mpScratch + static_cast<size_t>(i) * share : nullptr;
        r.mMaxTag = share;
        r.mWorkerIndex = i;
        r.takeState(context);
        r.mCommands.clear();
    }
}

void cDraw::join(cDraw& context, cDraw* recorders, u32 n) {
    if (!recorders) return;
    for (u32 i = 0; i < n; ++i) {
        cDraw& r = recorders[i];
        if (&r == &context) continue;
        context.mCommands.insert(context.mCommands.end(), r.mCommands.begin(), r.mCommands.end());
        r.mCommands.clear();
        for (u32 t = 0; t < r.mTagNum; ++t) {
            if (context.mpTags && context.mTagNum < context.mMaxTag)
                context.mpTags[context.mTagNum++] = r.mpTags[t];
            else
                ++context.mDroppedNum;
        }
        for (u32 b = 0; b < r.mBranchNum; ++b) {
            SectionRecord* branch = r.mBranches[b];
            const u32 c = branch->count;
            // A worker's closed sections lie in scratch that the next fork hands out again, so
            // their tags are copied to the top of the context's range. Top-level tags already
            // point at the record, so changing its tags and count in place is enough.
            if (!context.mpTags || context.mMaxTag - context.mTagNum < c || context.mBranchNum >= kMaxBranches) {
                // No room left in the context: the section runs empty.
                branch->count = 0;
                ++context.mDroppedNum;
                continue;
            }
            context.mMaxTag -= c;
            if (c) std::memmove(context.mpTags + context.mMaxTag, branch->tags, c * sizeof(CommandTag));
            branch->tags = context.mpTags + context.mMaxTag;
            context.mBranches[context.mBranchNum++] = branch;
        }
        context.mDroppedNum += r.mDroppedNum;
        r.resetRecording();
    }
}

// ---- The frame's list ----

void cDraw::resetRecording() {
    // The window is dropped, not freed: its memory belongs to the render system. The next
    // allocCommand takes a new one.
    mpCommandPt = nullptr;
    mpCommandEnd = nullptr;
    mpTags = nullptr;
    mTagNum = 0;
    mMaxTag = 0;
    mScratchSize = 0;
    mpScratch = nullptr;
    mWorkerIndex = 0;
    mSequence = 0;
    mSectionDepth = 0;
    mSkippedDepth = 0;
    mBranchNum = 0;
    mTotalTagNum = 0;
    mDroppedNum = 0;
}

void cDraw::beginFrame(CommandTag* tags, u32 n) {
    resetRecording();
    mpTags = tags;
    mMaxTag = tags ? n / 2 : 0;
    mScratchSize = tags ? n / 2 : 0;
    mpScratch = tags ? tags + n / 2 : nullptr;
    mSortWord = 0;
    mView = 0;
}

// Sizes round up to 16 bytes, so 20 takes 32. A record that does not fit abandons the rest of the
// window; one above 4096 gets a window of whole 4 KB steps, so 5000 takes 8192.
void* cDraw::allocCommand(u32 size) {
    size = (size + 15u) & ~15u;
    if (!mpCommandPt || static_cast<size_t>(mpCommandEnd - mpCommandPt) < size) {
        const u32 window = size > kCommandWindow ? (size + kCommandWindow - 1) & ~(kCommandWindow - 1) : kCommandWindow;
        sRender* render = sRender::getInstance();
        u8* block = render ? static_cast<u8*>(render->allocFrameMemory(window)) : nullptr;
        mpCommandPt = block;
        mpCommandEnd = block ? block + window : nullptr;
        if (!block) return nullptr;
    }
    void* out = mpCommandPt;
    mpCommandPt += size;
    return out;
}

// A null record counts as dropped too, so the result of a failed allocCommand can be passed
// straight in.
bool cDraw::tagCommand(const void* record) {
    if (!record || !mpTags || mTagNum >= mMaxTag) {
        ++mDroppedNum;
        return false;
    }
    mpTags[mTagNum++] = CommandTag{getSortKey(), record};
    return true;
}

void cDraw::beginSection(u16 viewMask, const char* name) {
    // A sixth nested section is not opened: its commands fall into the fifth, under the fifth's
    // mask. The counter pairs its endSection with it, so the outer sections still close correctly.
    if (mSkippedDepth || mSectionDepth >= kSectionDepth) {
        ++mSkippedDepth;
        ++mDroppedNum;
        return;
    }
    mSections[mSectionDepth++] = Section{name, mTagNum, saveState()};
    mDrawModeAny = viewMask;
}

s32 cDraw::endSection() {
    if (mSkippedDepth) {
        --mSkippedDepth;
        return -1;
    }
    if (mSectionDepth == 0) return -1;
    const Section& s = mSections[--mSectionDepth];
    // The parent's state comes back before the section record is tagged, so the record sorts by
    // the parent's key and not by one set inside the section.
    restoreState(s.state);
    const u32 c = mTagNum - s.firstTag;
    mTagNum = s.firstTag;
    auto* record = static_cast<SectionRecord*>(allocCommand(sizeof(SectionRecord)));
    if (!record) {
        mDroppedNum += c + 1;
        return -1;
    }
    // The section's tags move to the top of the recorder's half, below the
    // sections closed before it.
    mMaxTag -= c;
    // This must come before tagCommand, which reuses the slot at firstTag. With a limit of 500 and
    // a section holding tags 10 to 13, those go to 496 to 499, the limit becomes 496 and the
    // section record takes slot 10. The ranges can overlap when the array is nearly full, hence
    // memmove.
    if (c) std::memmove(mpTags + mMaxTag, mpTags + s.firstTag, c * sizeof(CommandTag));
    record->header = nDraw::commandHeader(nDraw::CMD_SECTION, mSequence++);
    record->name = s.name;
    record->tags = mpTags ? mpTags + mMaxTag : nullptr;
    record->count = c;
    tagCommand(record);
    if (mBranchNum >= kMaxBranches) {
        ++mDroppedNum;
        return -1;
    }
    mBranches[mBranchNum] = record;
    return static_cast<s32>(mBranchNum++);
}

u32 cDraw::finish() {
    u32 total = mTagNum;
    for (u32 b = 0; b < mBranchNum; ++b) total += mBranches[b]->count;
    mTotalTagNum = total;
    return mTagNum;
}

void cDraw::setRenderTargetSet(u32 set, bool keepPriority) {
    // Set 15 with a kept priority of 8 gives 8 * 32 + 15 = 271, which getSortKey turns into
    // 0x78000008: the set on top, so that it outranks the priority.
    mSortWord = (keepPriority ? (mSortWord & ~0x1Fu) : 0u) | (set & 0x1F);
}
