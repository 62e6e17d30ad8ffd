/*
 * Holds errors in fixed slots, filled from the error table and ranked by level and by order within
 * the level. add and remove keep those orders free of gaps, the selectors share one search over
 * them, and countDown runs once a frame. The log filter is separate and keeps its own rows and
 * frame counts.
 */
#include "game/common/cQelErrorList.h"

#include "game/common/cQelSatelliteErrorData.h"

VX_DTI_DEFINE_NAMED(cQelErrorList::cError, "sQelErrorSystem::cError", VxObject, 0);
VX_DTI_DEFINE_NAMED(cQelErrorOutLog, "sQelErrorSystem::cOutLog", VxObject, 0);

namespace {

u32 codeOf(s32 index) { return index > 0 ? cQelSatelliteErrorData().getErrorNumber(static_cast<u32>(index)) : 0u; }

}  // namespace

// An index of 0 or below is in no class, whatever the table says of the code 0 that codeOf gives
// for it.
bool cQelErrorList::isCenterRow(s32 index) { return index > 0 && cQelSatelliteErrorData::isCenterCode(codeOf(index)); }
bool cQelErrorList::isNetworkRow(s32 index) {
    return index > 0 && cQelSatelliteErrorData::isNetworkCode(codeOf(index));
}
bool cQelErrorList::isBoardOrNetworkRow(s32 index) {
    return index > 0 && cQelSatelliteErrorData::isBoardOrNetworkCode(codeOf(index));
}

bool cQelErrorList::add(s32 index, s32 sourceKind) {
    // A row outside the table (an index from the link) is no error.
    if (index <= 0 || static_cast<u32>(index) >= cQelSatelliteErrorData::kRows || holds(index)) return false;
    const cQelSatelliteErrorData table;
    const u32 row = index > 0 ? static_cast<u32>(index) : 0u;
    const u32 level = static_cast<u32>(table.getLevel(row));
    // The new order is one above the highest of the same level: with 0 and 1 held it becomes 2,
    // and the first error of a level gets 0.
    bool any = false;
    u32 order = 0;
    for (const cError& e : mSlots) {
        if (e.mIndex == 0 || e.mLevel != level) continue;
        if (!any || e.mOrder + 1 > order) order = e.mOrder + 1;
        any = true;
    }
    for (cError& e : mSlots) {
        if (e.mIndex != 0) continue;
        const s32 seconds = table.getCountSeconds(row);
        e.mIndex = index;
        e.mOrder = order;
        e.mCode = static_cast<s32>(table.getErrorNumber(row));
        e.mLevel = level;
        e.mCountSeconds = seconds;
        // The extra mFps - 1 frames let the full count show for a whole second: 5 seconds at 30
        // frames start at 179, and 179 / 30 is still 5 until the count falls to 149.
        e.mCountdown = static_cast<u32>(seconds > 0 ? seconds : 0) * mFps + (mFps - 1);
        e.mSourceKind = sourceKind;
        e.mSecondChanged = 0;
        e.mIsNew = 1;
        break;
    }
    return true;
}

void cQelErrorList::remove(s32 index) {
    if (index == 0) return;
    while (cError* freed = find(index)) {
        // Level and order are saved first, because clearing the slot wipes them. If orders 0, 1
        // and 2 are held and 1 goes, 2 becomes 1.
        const u32 level = freed->mLevel;
        const u32 order = freed->mOrder;
        *freed = cError{};
        for (cError& e : mSlots)
            if (e.mIndex != 0 && e.mLevel == level && e.mOrder > order) --e.mOrder;
    }
}

cQelErrorList::cError* cQelErrorList::find(s32 index) {
    if (index == 0) return nullptr;
    for (cError& e : mSlots)
        if (e.mIndex == index) return &e;
    return nullptr;
}

const cQelErrorList::cError* cQelErrorList::find(s32 index) const {
    return const_cast<cQelErrorList*>(this)->find(index);
}

bool cQelErrorList::isEmpty() const {
    for (const cError& e : mSlots)
        if (e.mIndex != 0) return false;
    return true;
}

void cQelErrorList::clear() {
    for (cError& e : mSlots) e = cError{};
}

// Level decides before order, so level 1 with order 3 beats level 2 with order 0. Null when no
// held slot passes.
template <class Pred>
cQelErrorList::cError* cQelErrorList::select(Pred keep) {
    cError* best = nullptr;
    for (cError& e : mSlots) {
        if (e.mIndex == 0 || !keep(e)) continue;
        if (!best || e.mLevel < best->mLevel || (e.mLevel == best->mLevel && e.mOrder < best->mOrder)) best = &e;
    }
    return best;
}

cQelErrorList::cError* cQelErrorList::selectCurrent() {
    return select([](const cError&) { return true; });
}

cQelErrorList::cError* cQelErrorList::selectBootError() {
    return select([](const cError& e) {
        // The class test goes by code, so the two rows left out are named by their index.
        return cQelSatelliteErrorData::isBoardOrNetworkCode(static_cast<u32>(e.mCode)) && e.mIndex != 62 &&
            e.mIndex != 63;
    });
}

cQelErrorList::cError* cQelErrorList::selectBoardError() {
    return select(
        [](const cError& e) { return cQelSatelliteErrorData::isBoardOrNetworkCode(static_cast<u32>(e.mCode)); });
}

cQelErrorList::cError* cQelErrorList::selectMechanicsError() {
    // A range test, so the sources from hopper to lamp board must keep consecutive numbers.
    return select([](const cError& e) { return e.mSourceKind >= SOURCE_HOPPER && e.mSourceKind <= SOURCE_COM2; });
}

void cQelErrorList::countDown() {
    for (cError& e : mSlots) {
        if (e.mIndex == 0) {
            e.mSecondChanged = 0;
            continue;
        }
        const u32 before = e.mCountdown / mFps;
        if (e.mCountdown > 0) --e.mCountdown;
        // Set only for the frame in which the whole second changes, as from 150 to 149 at 30
        // frames; the next call clears it.
        e.mSecondChanged = (e.mCountdown / mFps) != before ? 1 : 0;
    }
}

bool cQelErrorLogFilter::add(s32 index) {
    if (index == 0) return false;
    // All places are searched before one is taken, since a held row can stand behind a place freed
    // earlier.
    for (s32 logged : mLogIndex)
        if (logged == index) return false;
    for (u32 i = 0; i < kPairs; ++i) {
        if (mLogIndex[i] != 0) continue;
        mLogIndex[i] = index;
        mLogFrames[i] = mFrames;
        break;
    }
    return true;
}

void cQelErrorLogFilter::update() {
    for (u32 i = 0; i < kPairs; ++i) {
        if (mLogIndex[i] == 0) continue;
        // A row held for 1800 frames goes at the 1800th update and can then be logged again.
        if (mLogFrames[i] > 0) --mLogFrames[i];
        if (mLogFrames[i] == 0) mLogIndex[i] = 0;
    }
}
