/*
 * Keeps an array of effect entries, each a header followed by a parameter block of the derived
 * class, and draws the best-ranked few. Submissions fill slots from mEntry upward; draw scores the
 * filled slots for its view, sorts them into mRanks and hands the winners to drawEntry. move then
 * resets the count but leaves the slots' resources, so a steady submitter can reuse them, and
 * kills the unit once submissions stop.
 */
#include "engine/postfx/uMultiFilter.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(uMultiFilter, uFilter, VxDTI::ATTR_ABSTRACT | VxDTI::ATTR_HIDDEN);

namespace {

constexpr u32 kMultiViewBits = 0x3FFFu;
constexpr u32 kEntryAlign = 16;

}  // namespace

uMultiFilter::~uMultiFilter() { releaseEntries(); }

void uMultiFilter::registerProperties(VxPropertyList* list) {
    uFilter::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mDrawNum", &mDrawNum, 0x30000);
    list->addMember<VX_TYPE_U32>(this, "mDrawMax", &mDrawMax, 0x30000);
    list->addMember<VX_TYPE_U32>(this, "mEntry", &mEntry, 0x30000);
}

u32 uMultiFilter::getEntrySize() const {
    // Rounded up to 16 so that each slot in the array starts aligned: 100 bytes become 112.
    return (kParamOffset + getParamSize() + kEntryAlign - 1) & ~(kEntryAlign - 1);
}

uMultiFilter::EntryHeader* uMultiFilter::getEntry(u32 index) const {
    // Bounded by capacity rather than by mEntry, since addEntry needs the slot just past the
    // submitted ones.
    if (!mpEntries || index >= mDrawNum) return nullptr;
    return reinterpret_cast<EntryHeader*>(mpEntries + static_cast<size_t>(index) * getEntrySize());
}

void* uMultiFilter::getParam(u32 index) const {
    EntryHeader* e = getEntry(index);
    return e ? reinterpret_cast<u8*>(e) + kParamOffset : nullptr;
}

u32 uMultiFilter::allocEntries(u32 count) {
    if (count == 0) return 0;
    const size_t bytes = static_cast<size_t>(count) * getEntrySize();
    auto* entries = static_cast<u8*>(vxObjectTryAlloc(getDTI(), bytes, kEntryAlign));
    if (!entries) return count;
    std::memset(entries, 0, bytes);
    mpEntries = entries;
    // getEntry and getParam check against mDrawNum, so the new count stands in while the blocks
    // are reset; the caller stores the returned one.
    const u32 kept = mDrawNum;
    mDrawNum = count;
    EntryHeader* first = getEntry(0);
    for (u32& key : first->mSourceKey) key = 0xFFFFFFFFu;
    for (u32 i = 0; i < count; ++i) resetParam(getParam(i));
    mDrawNum = kept;
    return count;
}

void uMultiFilter::releaseEntries() {
    if (!mpEntries) return;
    for (u32 i = 0; i < mDrawNum; ++i) releaseParam(getParam(i));
    vxObjectFree(getDTI(), mpEntries);
    mpEntries = nullptr;
}

bool uMultiFilter::setEntryCapacity(u32 n) {
    if (n != mDrawNum) {
        // releaseEntries walks the old count, so it must run before mDrawNum changes. An unchanged
        // n keeps the slots and their submissions.
        releaseEntries();
        mDrawNum = allocEntries(n);
        mEntry = 0;
    }
    return mDrawNum != 0;
}

u32 uMultiFilter::setDrawMax(u32 n) {
    if (n == 0) {
        mDrawMax = 1;
        return 0;
    }
    mDrawMax = n < kRankSlots ? n : kRankSlots;
    return mDrawMax;
}

bool uMultiFilter::addEntry(const void* source) {
    const u32 i = mEntry;
    EntryHeader* entry = i < mDrawNum ? getEntry(i) : nullptr;
    if (!entry || !source) return false;
    EntryHeader header;
    std::memcpy(&header, source, sizeof header);
    const void* block = static_cast<const u8*>(source) + kParamOffset;
    void* param = getParam(i);
    const bool sameSource =
        entry->mSourceKey[0] == header.mSourceKey[0] && entry->mSourceKey[1] == header.mSourceKey[1];
    // A slot that already has resources keeps them even when the source differs, which avoids
    // recreating them.
    if (sameSource || hasResources(param)) {
        *entry = header;
        assignParam(param, block);
        // A slot of the same source (or a fresh one) may still lack its
        // work resources: it gets them instead of drawing without.
        if (!hasResources(param)) createResources(param);
    } else {
        releaseParam(param);
        *entry = header;
        assignParam(param, block);
        createResources(param);
    }
    mEntry = i + 1;
    return true;
}

void uMultiFilter::addRequest(const void* request, u32) { addEntry(request); }

f32 uMultiFilter::viewIntensity(const EntryHeader& header, u32 view) {
    return header.mIntensity[view < kIntensityViews ? view : 0];
}

f32 uMultiFilter::rankEntry(cDraw* draw, const EntryHeader& header, const void* param) {
    // Only the low 14 view bits count, and one shared bit is enough to let the entry be ranked.
    if ((header.mViewMask & getDrawView() & kMultiViewBits) == 0) return 0.0f;
    return rankParam(draw, header, param);
}

bool uMultiFilter::ranksBefore(const Rank& e, const Rank& r) {
    // An empty slot loses to any entry, so insertRank needs no count of filled slots.
    if (r.mIndex < 0) return true;
    if (e.mRankKey1 != r.mRankKey1) return e.mRankKey1 > r.mRankKey1;
    if (e.mRankKey2 != r.mRankKey2) return e.mRankKey2 > r.mRankKey2;
    if (e.mDepth != r.mDepth) return e.mDepth < r.mDepth;
    if (e.mIntensity > r.mIntensity) return true;
    if (!(e.mIntensity == r.mIntensity)) return false;  // smaller, or unordered
    for (u32 k = 0; k < 3; ++k)
        if (e.mSourceKey[k] != r.mSourceKey[k]) return e.mSourceKey[k] > r.mSourceKey[k];
    return false;
}

void uMultiFilter::clearRanks() {
    for (Rank& r : mRanks) r = Rank{-1, 0, 0, 0xFFFF, {0, 0, 0}, 1.0f};
}

void uMultiFilter::insertRank(const Rank& rank) {
    for (u32 k = 0; k < kRankSlots; ++k) {
        // Entries that tie on everything keep their submission order. When the list is full, the
        // last rank drops off.
        if (!ranksBefore(rank, mRanks[k])) continue;
        for (u32 m = kRankSlots - 1; m > k; --m) mRanks[m] = mRanks[m - 1];
        mRanks[k] = rank;
        return;
    }
}

void uMultiFilter::draw(cDraw* draw) {
    if (!draw || !mpEntries || mEntry == 0) return;
    const VxMatrix& v = *draw->getViewMatrix();
    const VxVector4 plane = {-v.m[0][2], -v.m[1][2], -v.m[2][2], -v.m[3][2]};
    clearRanks();
    const u32 count = mEntry < mDrawNum ? mEntry : mDrawNum;
    for (u32 i = 0; i < count; ++i) {
        const EntryHeader* e = getEntry(i);
        if (!e) continue;
        const f32 x = rankEntry(draw, *e, getParam(i));
        // Written as a negation so that a NaN intensity is dropped too.
        if (!(x > 0.0f)) continue;
        Rank r{static_cast<s32>(i), e->mRankKey1, e->mRankKey2, getEntryDepth(plane, i), {}, x};
        std::memcpy(r.mSourceKey, e->mSourceKey, sizeof r.mSourceKey);
        insertRank(r);
    }
    if (mRanks[0].mIndex < 0) return;
    const u32 shown = mDrawMax < kRankSlots ? mDrawMax : kRankSlots;
    // Runs from the weakest shown rank to the strongest, so the best entry is drawn last: with
    // mDrawMax at 2, mRanks[1] and then mRanks[0].
    for (u32 k = shown; k-- > 0;) {
        const s32 j = mRanks[k].mIndex;
        if (j < 0) continue;
        const EntryHeader* e = getEntry(static_cast<u32>(j));
        // The faded value x served the ranking only; the entry is drawn with its plain view
        // intensity.
        drawEntry(draw, static_cast<u32>(j), viewIntensity(*e, draw->mView));
    }
}

void uMultiFilter::move() {
    // The first move only marks the start, so a unit that has no submissions yet is not killed at
    // once.
    if (!mStarted) {
        mStarted = true;
        return;
    }
    if (mEntry == 0) {
        kill();
        return;
    }
    mEntry = 0;
}
