#pragma once
// The held game errors of one seat (or of the whole center): ten slots of
// error table rows with their display level, arrival order within the
// level, cancel countdown and source. The selectors pick what a screen
// shows: the smallest level first, then the earliest arrival. Both
// programs' error systems keep their errors here; frame thread only.

#include "engine/core/VxObject.h"

class cQelErrorList {
public:
    static constexpr u32 kSlots = 10;

    // Where a held error came from.
    enum eSource : s32 {
        SOURCE_NONE = 0,
        SOURCE_PLAIN = 1,  // station word, common block or a raise; not a network code
        SOURCE_NETWORK = 2,  // common block or a raise; network code
        SOURCE_CENTER = 3,  // station word, center-side code
        SOURCE_HOPPER = 4,  // the seat's hopper
        SOURCE_MEDAL = 5,  // the seat's medal selector
        SOURCE_COIN = 6,  // the seat's coin selector
        SOURCE_COM1 = 7,  // mechanics board fault
        SOURCE_COM2 = 8,  // lamp board fault
    };

    // One slot. mIndex 0 marks a free slot. Its class is registered as the
    // error system's slot, which both programs' error systems hold here.
    class cError : public VxObject {
        VX_DTI_DECLARE(cError)

    public:
        s32 mIndex = 0;
        u32 mOrder = 0;
        s32 mCode = 0;
        u32 mLevel = 0;
        s32 mCountSeconds = 0;
        u32 mCountdown = 0;
        s32 mSourceKind = 0;
        u8 mSecondChanged = 0;
        u8 mIsNew = 0;
    };

    // fps: frames per second of the program (30 satellite, 60 center); a new
    // error may be cancelled after count seconds x fps + fps - 1 frames.
    explicit cQelErrorList(u32 fps = 30) : mFps(fps ? fps : 30) {}

    // Refused (false) when a slot already holds the index. With every slot
    // taken nothing is stored, and the result is still true.
    bool add(s32 index, s32 sourceKind);
    // Frees every slot holding the index; later arrivals of its level move
    // up. Index 0 matches nothing.
    void remove(s32 index);
    // The slot holding the index, or null (index 0 gives null).
    cError* find(s32 index);
    const cError* find(s32 index) const;
    bool holds(s32 index) const { return find(index) != nullptr; }
    bool isEmpty() const;
    void clear();

    cError* selectCurrent();
    // Board and network errors, without the center's two port errors.
    cError* selectBootError();
    cError* selectBoardError();
    // Errors of the mechanics sources (hopper to lamp board).
    cError* selectMechanicsError();

    // One frame of the cancel countdown for every held slot.
    void countDown();
    // Whole seconds left on the slot's countdown.
    u32 getSeconds(const cError& slot) const { return slot.mCountdown / mFps; }
    u32 getFps() const { return mFps; }

    cError& slot(u32 i) { return mSlots[i < kSlots ? i : 0]; }
    const cError& slot(u32 i) const { return mSlots[i < kSlots ? i : 0]; }

    // The classes of table rows the rules go by.
    static bool isCenterRow(s32 index);
    static bool isNetworkRow(s32 index);
    static bool isBoardOrNetworkRow(s32 index);

private:
    template <class Pred>
    cError* select(Pred keep);

    u32 mFps;
    cError mSlots[kSlots];
};

// The log filter of an error system: a row logged is not logged again until
// its frames have run out. Ten rows at once; a row that finds no free place
// is still logged.
class cQelErrorLogFilter {
public:
    static constexpr u32 kPairs = 10;

    explicit cQelErrorLogFilter(s32 frames) : mFrames(frames) {}

    // False for row 0 and for a row still held; else the row is held (when
    // a place is free) and the caller logs it.
    bool add(s32 index);
    // Each held row loses a frame; one that reaches 0 is let go.
    void update();
    // Holds every held row its full frames again and calls log for those
    // that keep passes.
    template <class Keep, class Log>
    void restart(Keep keep, Log log) {
        for (u32 i = 0; i < kPairs; ++i) {
            if (mLogIndex[i] == 0 || !keep(mLogIndex[i])) continue;
            mLogFrames[i] = mFrames;
            log(mLogIndex[i]);
        }
    }

    s32 mLogIndex[kPairs] = {};
    s32 mLogFrames[kPairs] = {};

private:
    s32 mFrames;
};

// One seat's (or the center's) out log: whether logging is on, the filter
// of rows logged lately and the seat's station (-1 until the seat is set
// up, and for the center). Registered as the error system's out log.
class cQelErrorOutLog : public VxObject {
    VX_DTI_DECLARE(cQelErrorOutLog)

public:
    // A minute at the satellite's 30 frames a second.
    static constexpr s32 kDefaultFrames = 1800;

    explicit cQelErrorOutLog(s32 frames = kDefaultFrames) : mFilter(frames) {}

    u8 mEnabled = 0;
    cQelErrorLogFilter mFilter;
    s32 mStation = -1;
};
