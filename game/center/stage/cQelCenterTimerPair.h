#pragma once
// The two on-screen timers of a center game's timed step: timer B counts
// by itself and timer A, its child, shows the seconds B counts. Both are
// game timers of the center's timer layout at the middle of the screen
// with red digits at 5 seconds or less, on the display line. A pair whose
// layout the resource set lacks is reported once and stands as shown and
// run out, so the game goes on without it instead of waiting for a count
// that never comes. Frame thread only.

#include "engine/scene/UnitLink.h"

class uQelCommonTimerBase;

class cQelCenterTimerPair {
public:
    cQelCenterTimerPair() = default;
    ~cQelCenterTimerPair() { kill(); }
    cQelCenterTimerPair(const cQelCenterTimerPair&) = delete;
    cQelCenterTimerPair& operator=(const cQelCenterTimerPair&) = delete;

    // Creates both timers for the seconds: drawn when visible, on the
    // views and in the unit groups given.
    void create(u32 seconds, bool visible, u32 views, u64 groups);
    // Both timers are in play (or the pair stands in for them).
    bool isActive() const;
    // Turns B's "Null_rot" to 90 and A's to 270 degrees when asked, then
    // opens both.
    void open(bool turn);
    bool isOpen() const;
    void close();
    bool isClosed() const;
    void kill();
    // B starts (true) or stops counting.
    void setCount(bool on);

    // The pair was created and not yet killed.
    bool exists() const { return mCreated; }
    // B's shown seconds.
    u32 getCurrentTime() const;
    // B's time is up.
    bool isTimeOut() const;

    uQelCommonTimerBase* getTimerB() const;
    uQelCommonTimerBase* getTimerA() const;

private:
    UnitLink mTimerB;
    UnitLink mTimerA;
    bool mCreated = false;
    // The layout was missing: the pair stands as shown and run out.
    bool mMissing = false;
};
