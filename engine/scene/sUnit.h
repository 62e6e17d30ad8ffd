#pragma once
// The unit manager: owns every unit. Units live in doubly linked lists
// called move lines; the line decides when in the frame a unit is moved and
// drawn, its time step, and whether its move calls run in parallel. Each
// unit also belongs to a set of up to 64 unit groups, which can be switched
// off for moving and let other systems find units of a kind.
//
// Every frame the main system runs the move pass (update), the middle pass
// (updatePassC) and the last pass (updatePassB) over all lines; the renderer
// runs the draw pass (draw) once per draw context. A pass does nothing
// while the main system is paused without a single step; a line with mPause
// set or without units is skipped; a unit is skipped entirely while one of
// its groups is off in the move-enable mask. Units are visited head to tail
// with the next unit read before the visit, so a unit may unlink itself or
// be deleted during its visit; a visit that takes the next unit off (or
// deletes it) makes the walk go on with that unit's successor.
//
// Parallel lines collect the units whose move or movePassB is due and run
// those calls as jobs of the main system after the line, a run of
// neighbouring units per job (a job per unit would cost more in claiming
// than a simple unit's move); state changes, startup and movePassC always
// run on the calling thread. Without a main system everything runs on the
// calling thread. The parallel draw pass hands out its units the same way.
//
// Adding, removing, grouping and kill-all run under the system lock, which
// is taken during parallel job runs, so units may add and kill units from
// their parallel move calls.

#include <atomic>
#include <memory>
#include <vector>

#include "engine/core/VxArray.h"
#include "engine/core/cSystem.h"
#include "engine/math/VxVector.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/cUnit.h"

class sMain;

class sUnit : public cSystem {
    VX_DTI_DECLARE(sUnit)

public:
    static constexpr u32 kMaxLines = 64;
    static constexpr u32 kMaxGroups = 64;
    static constexpr u32 kRecorderCount = 16;

    // One move line.
    class MoveLine : public VxObject {
        VX_DTI_DECLARE(MoveLine)

    public:
        static constexpr u32 FLAG_PARALLEL = 0x1;
        static constexpr u32 FLAG_PAUSE = 0x2;
        static constexpr u32 FLAG_DRAW = 0x4;
        static constexpr u32 kNumberShift = 3;
        static constexpr u32 kNumberMask = 0x7F;

        void registerProperties(VxPropertyList* list) override;

        bool getParallel() const { return (mFlags & FLAG_PARALLEL) != 0; }
        void setParallel(bool on) { setFlag(FLAG_PARALLEL, on); }
        bool getPause() const { return (mFlags & FLAG_PAUSE) != 0; }
        void setPause(bool on) { setFlag(FLAG_PAUSE, on); }
        bool getDraw() const { return (mFlags & FLAG_DRAW) != 0; }
        void setDraw(bool on) { setFlag(FLAG_DRAW, on); }
        // Units on the line, counted by walking it.
        u32 getUnitNum() const;
        // The n-th unit from the head, or null past the end.
        cUnit* getUnit(u32 index) const;
        cUnit* getTop() const { return mpTop; }
        cUnit* getBottom() const { return mpBottom; }

        const char* mName = "";
        // Bit 0 parallel, bit 1 pause, bit 2 draw; bits 3-9 the line's own
        // number, which nothing sets (127).
        u32 mFlags = FLAG_PARALLEL | FLAG_DRAW | (127u << kNumberShift);
        f32 mDeltaTime = 1.0f;

    private:
        friend class sUnit;
        void setFlag(u32 bit, bool on) { mFlags = on ? (mFlags | bit) : (mFlags & ~bit); }

        cUnit* mpTop = nullptr;
        cUnit* mpBottom = nullptr;
    };

    // One unit group: its name and its members (not owned).
    class UnitGroup : public VxObject {
        VX_DTI_DECLARE(UnitGroup)

    public:
        const char* mName = "";
        VxArray mUnits;
    };

    // 32 lines and 64 groups. The lines and groups carry this class's names
    // until initNames() runs.
    sUnit();
    // Counts above 64 are taken as 64.
    sUnit(u32 lineCount, u32 groupCount);
    ~sUnit() override;

    // The second step of construction, for whoever creates the manager:
    // takes every line's and group's name from getLineName/getGroupName,
    // which a derived manager overrides (a constructor cannot reach the
    // derived class's functions).
    void initNames();
    // A manager of class T, constructed and named.
    template <class T, class... Args>
    static std::unique_ptr<T> create(Args&&... args) {
        std::unique_ptr<T> units(new T(static_cast<Args&&>(args)...));
        units->initNames();
        return units;
    }

    // The one unit manager, or null.
    static sUnit* getInstance() { return sInstance.load(std::memory_order_acquire); }
    // Counts the changes that decide a unit's calls other than joining or
    // leaving a line (a kill, the Move switch, the state property, group
    // changes), from whatever thread makes them. A parallel line's passes
    // reuse what the middle pass saw of its units while the count stands.
    static void noteUnitChange() { sUnitChanges.fetch_add(1, std::memory_order_relaxed); }

    void registerProperties(VxPropertyList* list) override;

    // ---- cSystem ----
    // deleteAllUnits.
    void reset() override { deleteAllUnits(); }
    // The move pass over all lines.
    void update() override;
    // Calls shiftOriginLine for every line in use (the second vector zero).
    void shiftOrigin(const VxVector4& offset, u32 extra) override;

    // ---- Passes ----
    virtual void moveLine(u32 line);
    virtual void moveLinePassB(u32 line);
    virtual void updatePassB();
    virtual void moveLinePassC(u32 line);
    virtual void updatePassC();
    // Every unit's shiftOrigin, head to tail, whatever its state.
    virtual void shiftOriginLine(const VxVector4& offset, u32 line, const VxVector4& second);
    // "Line0" to "Line63"; "Undefined" from 64 on.
    virtual const char* getLineName(u32 line);
    // The draw pass for the context's view.
    virtual void draw(cDraw* context);
    // The group's name; "undefined" from 64 on.
    virtual const char* getGroupName(u32 group);
    // mUnitGroup := getDefaultGroups(), group lists untouched.
    virtual void applyDefaultGroups(cUnit* unit);

    // ---- Units, lines and groups ----
    // Appends the unit at the tail of the line and gives it the groups.
    // False, with nothing changed, for a null unit, a line number not below
    // the line count, or a unit that is already on a line.
    bool addUnit(u32 line, cUnit* unit, u64 groups);
    // addUnit with the other unit's groups (none without one).
    bool addUnitLike(u32 line, cUnit* unit, cUnit* other);
    // Leaves every group, then joins the mask's groups (the default groups
    // for 0) and the class groups.
    void setUnitGroups(cUnit* unit, u64 groups);
    // Leaves every group; mUnitGroup becomes 0.
    void removeFromGroups(cUnit* unit);
    // Joins one group of 16 or above.
    void addUnitToGroup(cUnit* unit, u32 group);
    // Takes the unit off its line and out of its groups; false for null or
    // a unit on no line.
    bool unlinkUnit(cUnit* unit);
    void setGroupEnable(u32 group, bool on);
    // The group's members, or null for a number not below the group count.
    VxArray* getGroupUnits(u32 group);
    // kill on every unit that is neither dying nor dead.
    void killAll();
    // Active, both draw switches on, its line drawn, its groups drawable.
    bool isUnitDrawable(const cUnit* unit) const;
    bool areGroupsDrawEnabled(const cUnit* unit) const;
    // Deletes every unit of every line, without the dying and dead states,
    // and clears every link that held one of them.
    void deleteAllUnits();

    // Walks every line and group: each line's units linked both ways from
    // its head to its tail, each naming that line and on no other; each
    // group's members once each with the group's bit, and each unit on a
    // line in the groups its bits name. (applyDefaultGroups alone changes
    // the bits without the lists; setUnitGroups brings them together.)
    // False at the first thing that does not hold. For debug checks and
    // tests.
    bool validate();

    // ---- Draw-command cache of the model units ----
    // Once a frame, between frames: applies a change of the cache switch
    // (off: every model unit's cache is cleared); while it is on, runs the
    // cache rebuild of every unit that keeps one (attribute 0x20), as jobs
    // of the main system when there are job threads.
    void updateDrawCommandCache();
    // Clears the cached commands of every model unit (a unit whose class is
    // "uBaseModel" or derives from it), on every move line.
    void dropModelDrawCaches();
    void flushDrawCommandCache() { dropModelDrawCaches(); }
    // What the cache asks of the model units, filled by their source when
    // the engine loads: whether a unit keeps a cache (its attribute and
    // class), its rebuild, and the drop of a model unit's cache (false for a
    // unit that is not a model). Left empty, no unit keeps a cache.
    struct DrawCacheHooks {
        bool (*keepsCache)(cUnit* unit) = nullptr;
        void (*rebuild)(cUnit* unit) = nullptr;
        bool (*clear)(cUnit* unit) = nullptr;
    };
    static DrawCacheHooks& drawCacheHooks();

    // ---- State ----
    u32 getLineCount() const { return mLineCount; }
    u32 getGroupCount() const { return mGroupCount; }
    MoveLine* getLine(u32 line) { return line < mLineCount ? &mLines[line] : nullptr; }
    UnitGroup* getGroup(u32 group) { return group < mGroupCount ? &mGroups[group] : nullptr; }
    u64 getMoveEnableMask() const { return mMoveEnableMask; }
    u64 getDrawEnableMask() const { return mDrawEnableMask; }
    cDraw* getRecorder(u32 index) { return index < kRecorderCount ? &mRecorders[index] : nullptr; }
    bool getCacheSwitch() const { return mCacheSwitch; }
    void setCacheSwitch(bool on) { mCacheSwitch = on; }
    bool getCacheState() const { return mCacheState; }

private:
    static std::atomic<sUnit*> sInstance;
    static std::atomic<u64> sUnitChanges;

    // What the jobs of a parallel run do with their units.
    enum RunMode : u32 {
        RUN_COLLECTED_MOVE,  // move (units collected by a walk)
        RUN_COLLECTED_PASS_B,  // movePassB (units collected by a walk)
        RUN_SCAN_MOVE,  // look for a unit the move pass must walk to
        RUN_SCAN_PASS_B,  // look for a unit the last pass must walk to
        RUN_MOVE,  // the move pass's work on a listed line, as the look found it
        RUN_PASS_B,  // the last pass's work on a listed line, as the look found it
        RUN_REBUILD_CACHE,  // the model units' draw-command cache rebuild
    };
    // What a pass does with a unit (dueOf): the move pass's time step and
    // move, the last pass's movePassB.
    enum Due : u8 { DUE_STEP = 1, DUE_MOVE = 2, DUE_PASS_B = 4 };
    // A parallel line's units in line order, as the middle pass found them;
    // valid while nothing is added to the line or taken off it. With them,
    // what the last pass and the next move pass would do with each unit as
    // the middle pass left it: good for a pass while no unit change has
    // been counted and the move-enable mask is the same (mDueB, mDueMove:
    // no unit needed the calling thread in that pass). mDueC: both passes
    // could follow the dues, so while they do, no unit's state changes and
    // the next middle pass knows which units get movePassC without a look.
    struct ListedLine {
        std::vector<cUnit*> mUnits;
        std::vector<u8> mDue;
        u64 mMoveMask = 0;
        u32 mVersion = 0;
        u64 mChanges = 0;
        bool mValid = false;
        bool mDueMove = false;
        bool mDueB = false;
        bool mDueC = false;
    };

    // The pass of a listed parallel line without a walk; false (nothing
    // done but a look) when the line needs the walk.
    bool runListed(sMain* main, u32 line, u32 mode, f32 step);
    // Runs the mode over the units as jobs of the main system, a run of
    // neighbouring units per job; empties mJobUnits when given it.
    void runUnits(sMain* main, std::vector<cUnit*>& units, u32 mode, f32 step);
    // Job bodies: units [begin, end) of the run, and chunk `chunk` of the
    // draw pass's units.
    void runChunk(uintptr_t begin, uintptr_t end);
    void drawChunk(cDraw* recorder, uintptr_t chunk);
    // What a walk would do with the unit: -1 something only the calling
    // thread may do (a state change, a startup: the line is walked); else
    // its Due bits for the pass (0: nothing).
    s32 dueOf(const cUnit* unit, bool movePass) const;
    // Whether the middle pass's dues still hold for the line's next pass.
    bool areDuesCurrent(const ListedLine& listed) const;
    // The middle pass over a listed line whose units' calls are known: the
    // units due a move get movePassC, the others are not touched. Stops
    // after a visit that changes the line or counts a unit change; answers
    // the number of units visited.
    size_t visitKnownPassC(u32 line, u32 version, u64 changes);

    // True while the main system holds the unit passes (paused, no step).
    static bool isPassHeld();
    // With every group on, the unit's group word is not read at all (on a
    // parallel line it may share a cache line with what a job thread wrote).
    bool isMoveEnabled(const cUnit* unit) const {
        return mMoveEnableMask == ~0ull || (unit->mUnitGroup & ~mMoveEnableMask) == 0;
    }
    bool isDrawn(const cUnit* unit, u32 view, u32 any, u32 mask, u32 value) const;
    // new -> active, then startup.
    static void start(cUnit* unit);

    MoveLine mLines[kMaxLines];
    u32 mLineCount = 0;
    UnitGroup mGroups[kMaxGroups];
    u32 mGroupCount = 0;
    u64 mMoveEnableMask = ~0ull;
    u64 mDrawEnableMask = ~0ull;
    cDraw mRecorders[kRecorderCount];
    bool mCacheState = true;
    bool mCacheSwitch = true;  // "Draw Command Cache Enable"

    // The units of the parallel run being built.
    std::vector<cUnit*> mJobUnits;
    // Per line: changed whenever a unit joins or leaves it.
    u32 mLineVersion[kMaxLines] = {};
    ListedLine mListed[kMaxLines];
    // The running parallel run: its units, mode and time step, whether a
    // look found a unit to walk to, and the draw pass's units per job.
    cUnit* const* mpJobArray = nullptr;
    u32 mJobMode = 0;
    f32 mJobStep = 1.0f;
    std::atomic<bool> mJobFound{false};
    std::vector<cUnit*> mWalkAhead;  // the middle pass's previous list of the line it walks
    std::vector<u8> mJobDue;  // per listed unit: what the look found the pass has to do
    const u8* mpJobDue = nullptr;  // the dues the running pass follows
    // The unit a move pass visits next; unlinkUnit moves it on when it
    // takes that unit off, so a visit may remove or delete any unit.
    cUnit* mpWalkNext = nullptr;
    u32 mJobChunk = 1;
};
