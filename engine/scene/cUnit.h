#pragma once
// The base of every scene object (the u* classes). A unit lives on one move
// line of the unit manager (sUnit), which starts, moves, draws, kills and
// deletes it in fixed passes; the unit holds its state, a few switches, its
// place in its line's list and its group memberships.
//
// Flag word:
//   bits 0-2   state: 0 none (after deletion), 1 new, 2 active, 3 dying, 4 dead
//   bits 3-9   move line number; 127 = on no line
//   bit 10     Move: the move operations are called
//   bit 11     Draw: first draw switch
//   bit 13     Fix: the unit ignores kill
//   bit 14     display switch: second draw switch (setDisplaySwitch)
//   bits 16-29 view mask: bit v = drawn into view v (0-11 viewports,
//              12 overlay, 13 common)
//   bits 12, 15, 30, 31 belong to the derived classes.
// A unit is drawn only while both draw switches are on (flags & 0x4800).
//
// States change only through the unit manager's passes and kill: new ->
// active (startup) on the first pass that reaches it, new or active ->
// dying on kill, dying -> dead on the next move pass, dead -> deleted on the
// move pass after that. The state bits belong to the passes: the "mBeFlag"
// and "mMoveLine" properties never put a unit into a state or line the
// manager's lists cannot follow.

#include <atomic>

#include "engine/core/VxObject.h"

class cDraw;
class sUnit;
class UnitLink;
class UnitLinkList;
struct VxVector4;

class cUnit : public VxObject {
    VX_DTI_DECLARE(cUnit)

public:
    enum State : u32 {
        STATE_NONE = 0,
        STATE_NEW = 1,
        STATE_ACTIVE = 2,
        STATE_DYING = 3,
        STATE_DEAD = 4,
    };

    static constexpr u32 kStateMask = 0x7;
    static constexpr u32 kLineShift = 3;
    static constexpr u32 kLineMask = 0x7F;
    static constexpr u32 kNoLine = 127;
    static constexpr u32 FLAG_MOVE = 1u << 10;
    static constexpr u32 FLAG_DRAW = 1u << 11;
    static constexpr u32 FLAG_FIX = 1u << 13;
    static constexpr u32 FLAG_DISPLAY = 1u << 14;
    static constexpr u32 kDrawOnMask = FLAG_DRAW | FLAG_DISPLAY;  // 0x4800
    static constexpr u32 kViewShift = 16;
    static constexpr u32 kViewMask = 0x3FFF;
    static constexpr u32 kInitialFlags = 0xF4FF9u;  // new, no line, Move, Draw, display, views 0-3

    // State new, on no line, Move, Draw and the display switch on, views
    // 0-3, no groups, time step 1.
    cUnit();
    // Does not take the unit off its line: the unit manager unlinks first.
    // A unit that is deleted while still on a line or in groups is taken
    // off them here, and every UnitLink still holding it is cleared, so no
    // list or link keeps a deleted unit.
    ~cUnit() override;
    cUnit(const cUnit&) = delete;
    cUnit& operator=(const cUnit&) = delete;

    // ---- VxObject ----
    // True while the state is new or active.
    bool isAlive() const override { return isActive(); }
    void registerProperties(VxPropertyList* list) override;

    // ---- The unit's operations ----
    // Called once, right after the state goes from new to active.
    virtual void startup();
    // The groups the unit joins when it is added with an empty mask.
    virtual u64 getDefaultGroups();
    // Groups the unit always joins in addition.
    virtual u64 getClassGroups();
    // The per-frame update of the move pass (on a job worker on a parallel line).
    virtual void move();
    // The per-frame update of the last pass (on a job worker on a parallel line).
    virtual void movePassB();
    // The per-frame update of the middle pass, always on the calling thread.
    virtual void movePassC();
    // Draws into the recorder of the thread that runs it.
    virtual void draw(cDraw* draw);
    // The bounding sphere (centre x, y, z and radius), when the unit has one.
    virtual bool getBoundingSphere(VxVector4* sphere);
    // The name of the unit's class record.
    virtual const char* getName();
    // Moves the unit's world data by the offset; the second vector is unused.
    virtual void shiftOrigin(const VxVector4& offset, const VxVector4& second);
    // New or active becomes dying, unless Fix is set; other states stay.
    virtual void kill();
    // The scene system orders units by class (base 9), then value (base 0).
    virtual void getSortKey(u32* sortClass, u32* sortValue);
    // Attribute bits of the unit's class (0 here); 0x20: the unit keeps a
    // draw-command cache that the unit system rebuilds between frames.
    virtual u64 getAttributes() { return 0; }

    // ---- State and switches ----
    u32 getState() const { return flags() & kStateMask; }
    // New or active.
    bool isActive() const {
        const u32 s = getState();
        return s == STATE_NEW || s == STATE_ACTIVE;
    }
    // Active with both draw switches on.
    bool isActiveAndDrawOn() const { return getState() == STATE_ACTIVE && (flags() & kDrawOnMask) == kDrawOnMask; }
    // The display switch (the second draw switch).
    void setDisplaySwitch(bool on) { setFlag(FLAG_DISPLAY, on); }
    // Bit n of mUnitGroup; false from 64 on.
    bool isInGroup(u32 group) const { return group < 64 && ((mUnitGroup >> group) & 1u) != 0; }
    // The move line the unit is on, or 127.
    u32 getMoveLine() const { return (flags() >> kLineShift) & kLineMask; }
    bool isOnLine() const { return getMoveLine() != kNoLine; }
    u32 getFlags() const { return flags(); }
    u32 getViewMask() const { return (flags() >> kViewShift) & kViewMask; }
    cUnit* getNext() const { return mpNext; }
    cUnit* getPrev() const { return mpPrev; }

    bool getMove() const { return getState() == STATE_ACTIVE && (flags() & FLAG_MOVE) != 0; }
    // Counted for the unit manager's parallel lines when it changes.
    void setMove(bool on);
    bool getDraw() const { return (flags() & FLAG_DRAW) != 0; }
    void setDraw(bool on) { setFlag(FLAG_DRAW, on); }
    bool getFix() const { return (flags() & FLAG_FIX) != 0; }
    void setFix(bool on) { setFlag(FLAG_FIX, on); }
    u32 getDrawMode() const { return mDrawMode; }
    void setDrawMode(u32 mode) { mDrawMode = mode; }
    u32 getDrawView() const { return getViewMask(); }
    // The low 14 bits of the value become the view mask.
    void setDrawView(u32 views) { setField(kViewMask << kViewShift, (views & kViewMask) << kViewShift); }
    u64 getUnitGroup() const { return mUnitGroup; }

    u32 mRno = 0;  // for the derived class's own use
    u32 mUnitParam = 0;  // for the derived class's own use
    u32 mDrawMode = 0;  // matched by the draw pass against the draw context
    f32 mDeltaTime = 1.0f;  // this frame's time step, written by the move pass

private:
    friend class sUnit;
    friend class UnitLink;
    friend class UnitLinkList;

    // The flag word is read and changed from the move pass's job threads: a
    // unit may kill another while a third reads that one's view mask. Each
    // change is one atomic step over the word, so no change of another field
    // is lost; the reads take the word as it stands.
    u32 flags() const { return mFlags.load(std::memory_order_relaxed); }
    void setFlag(u32 bit, bool on) {
        if (on)
            mFlags.fetch_or(bit, std::memory_order_relaxed);
        else
            mFlags.fetch_and(~bit, std::memory_order_relaxed);
    }
    void setField(u32 mask, u32 value) {
        u32 old = flags();
        while (!mFlags.compare_exchange_weak(old, (old & ~mask) | (value & mask), std::memory_order_relaxed)) {}
    }
    // A unit that leaves new and active tells the unit-link list, whose next
    // refresh then looks at its links.
    void setState(u32 state);
    void setMoveLine(u32 line) { setField(kLineMask << kLineShift, (line & kLineMask) << kLineShift); }
    // "mBeFlag": states 1-4 only.
    u32 getBeFlag() const { return getState(); }
    void setBeFlag(u32 state);
    const char* getNameProperty() { return getName(); }

    std::atomic<u32> mFlags{kInitialFlags};
    cUnit* mpNext = nullptr;  // next unit of the same move line
    cUnit* mpPrev = nullptr;  // previous unit of the same move line
    u64 mUnitGroup = 0;  // bit n = member of unit group n
    // The UnitLinks holding the unit (kept by UnitLink).
    std::atomic<u32> mLinkCount{0};
};
