// Index (its sections, in order):
//   The renderer's and the scene's hooks, the pass helpers
//   MoveLine
//   Construction
//   Names
//   Units, lines and groups
//   Passes
//   Draw pass
//   Draw-command cache

#include "engine/scene/sUnit.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "engine/app/sMain.h"
#include "engine/app/sSyncPoint.h"
#include "engine/base/VxAssert.h"
#include "engine/core/VxPropertyList.h"
#include "engine/render/device/RenderHooks.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/scene/SceneHooks.h"
#include "engine/scene/UnitLink.h"

VX_DTI_DEFINE(sUnit, cSystem, 0);
VX_DTI_DEFINE_NAMED(sUnit::MoveLine, "sUnit::MoveLine", VxObject, 0);
VX_DTI_DEFINE_NAMED(sUnit::UnitGroup, "sUnit::UnitGroup", VxObject, 0);

std::atomic<sUnit*> sUnit::sInstance{nullptr};
std::atomic<u64> sUnit::sUnitChanges{0};

namespace {

#if defined(QEL_ASSERTS)
// The lines and groups as the debug walk after a move pass last found them:
// the unit system and the sum of its change counters (each only grows, so
// the sum moves with every change). A pass that changed neither is not
// walked again.
struct WalkedUnits {
    const sUnit* system = nullptr;
    u64 changes = 0;
};
WalkedUnits gWalkedUnits;
#endif

// The renderer's frame reaches the unit system through its hooks.
[[maybe_unused]] const bool kUnitRenderHooks = [] {
    nRenderHooks::Units& hooks = nRenderHooks::units();
    hooks.updateDrawCommandCache = [] {
        if (sUnit* units = sUnit::getInstance()) units->updateDrawCommandCache();
    };
    hooks.flushDrawCommandCache = [] {
        if (sUnit* units = sUnit::getInstance()) units->flushDrawCommandCache();
    };
    hooks.draw = [](cDraw* context) {
        if (sUnit* units = sUnit::getInstance()) units->draw(context);
    };
    return true;
}();

// The scene system sorts and tests its units through its hooks. Without a
// unit system a unit is drawable while active with both draw switches on.
[[maybe_unused]] const bool kUnitSceneHooks = [] {
    nSceneHooks::Units& hooks = nSceneHooks::units();
    hooks.isDrawable = [](const cUnit* unit) {
        if (sUnit* units = sUnit::getInstance()) return units->isUnitDrawable(unit);
        return unit->isActiveAndDrawOn();
    };
    hooks.sortKey = [](cUnit* unit, u32* kind, u32* value) {
        if (!unit->isActive()) return false;
        unit->getSortKey(kind, value);
        return true;
    };
    return true;
}();

}  // namespace

namespace {

struct NameTable {
    char lines[sUnit::kMaxLines][8];
    char groups[sUnit::kMaxGroups][16];
};

const NameTable& names() {
    static const NameTable table = [] {
        static const char* const kSystem[6] = {"SystemFilter", "SystemShadow", "SystemLight",
                                               "SystemFog",    "SystemEffect", "SystemBaseModel"};
        NameTable t{};
        for (u32 i = 0; i < sUnit::kMaxLines; ++i) std::snprintf(t.lines[i], sizeof t.lines[i], "Line%u", i);
        for (u32 i = 0; i < sUnit::kMaxGroups; ++i) {
            if (i < 6)
                std::snprintf(t.groups[i], sizeof t.groups[i], "%s", kSystem[i]);
            else if (i < 16)
                std::snprintf(t.groups[i], sizeof t.groups[i], "SystemGroup%u", i);
            else
                std::snprintf(t.groups[i], sizeof t.groups[i], "Group%u", i);
        }
        return t;
    }();
    return table;
}

constexpr VxVector4 kZero{0.0f, 0.0f, 0.0f, 0.0f};

// How many units ahead the middle pass's walk fetches.
constexpr size_t kWalkAhead = 32;

// Units per job of a parallel run: at least about a microsecond of a simple
// unit's work, and a line in at most kJobsPerRun jobs, so that the calling
// thread's queueing and the threads' claims stay a small part of the pass
// while the claims still share the line out evenly.
u32 unitsPerJob(size_t units) {
    constexpr size_t kRun = 32;
    constexpr size_t kJobsPerRun = 128;
    const size_t fit = (units + kJobsPerRun - 1) / kJobsPerRun;
    return static_cast<u32>(fit > kRun ? fit : kRun);
}

// Writes the unit's time step only when it changes: a unit's first cache
// line then stays clean from frame to frame, and the job thread that moves
// the unit next does not have to fetch it back from the walking thread.
inline void setStep(cUnit* unit, f32 step) {
    u32 have, want;
    std::memcpy(&have, &unit->mDeltaTime, sizeof have);
    std::memcpy(&want, &step, sizeof want);
    if (have != want) unit->mDeltaTime = step;
}

}  // namespace

// ---- MoveLine ----

void sUnit::MoveLine::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_CSTRING>(this, "mName", &mName, VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
    list->addAccessor<VX_TYPE_BOOL, &MoveLine::getParallel, &MoveLine::setParallel>(this, "mParallel");
    list->addAccessor<VX_TYPE_BOOL, &MoveLine::getPause, &MoveLine::setPause>(this, "mPause");
    list->addAccessor<VX_TYPE_BOOL, &MoveLine::getDraw, &MoveLine::setDraw>(this, "mDraw");
    list->addMember<VX_TYPE_F32>(this, "mDeltaTime", &mDeltaTime);
    list->addAccessor<VX_TYPE_U32, &MoveLine::getUnitNum>(this, "UnitNum",
                                                          VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
    // Read only: a line does not know its own number (its number bits are
    // never set), so a write would have no line to add the unit to.
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &MoveLine::getUnit, nullptr, &MoveLine::getUnitNum>(
        this, "Unit", VxProperty::ATTR_READONLY);
}

u32 sUnit::MoveLine::getUnitNum() const {
    u32 n = 0;
    for (const cUnit* u = mpTop; u; u = u->mpNext) ++n;
    return n;
}

cUnit* sUnit::MoveLine::getUnit(u32 index) const {
    cUnit* u = mpTop;
    while (u && index--) u = u->mpNext;
    return u;
}

// ---- Construction ----

sUnit::sUnit() : sUnit(32, 64) {}

sUnit::sUnit(u32 lineCount, u32 groupCount)
    : mLineCount(lineCount < kMaxLines ? lineCount : kMaxLines),
      mGroupCount(groupCount < kMaxGroups ? groupCount : kMaxGroups) {
    // This class's own names; a derived manager's come with initNames().
    for (u32 i = 0; i < mLineCount; ++i) mLines[i].mName = sUnit::getLineName(i);
    for (u32 i = 0; i < mGroupCount; ++i) mGroups[i].mName = sUnit::getGroupName(i);
    sInstance.store(this, std::memory_order_release);
}

void sUnit::initNames() {
    for (u32 i = 0; i < mLineCount; ++i) mLines[i].mName = getLineName(i);
    for (u32 i = 0; i < mGroupCount; ++i) mGroups[i].mName = getGroupName(i);
}

sUnit::~sUnit() {
    deleteAllUnits();
    sUnit* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    for (UnitGroup& g : mGroups) g.mUnits.resize(0);
}

void sUnit::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "Draw Command Cache Enable", &mCacheSwitch);
    list->addEvent<&sUnit::flushDrawCommandCache>(this, "Flush Draw Command Cache All Unit");
    list->addMemberArrayCount<VX_TYPE_CLASS>(this, "mMoveLine", mLines, mLineCount);
}

// ---- Names ----

const char* sUnit::getLineName(u32 line) { return line < kMaxLines ? names().lines[line] : "Undefined"; }

const char* sUnit::getGroupName(u32 group) { return group < kMaxGroups ? names().groups[group] : "undefined"; }

// ---- Units, lines and groups ----

bool sUnit::addUnit(u32 line, cUnit* unit, u64 groups) {
    if (!unit || line >= mLineCount) return false;
    VxSystemLock::Guard hold(getLock());
    if (unit->isOnLine()) return false;
    MoveLine& l = mLines[line];
    unit->mpPrev = l.mpBottom;
    unit->mpNext = nullptr;
    if (l.mpBottom)
        l.mpBottom->mpNext = unit;
    else
        l.mpTop = unit;
    l.mpBottom = unit;
    unit->setMoveLine(line);
    ++mLineVersion[line];
    setUnitGroups(unit, groups);
    return true;
}

bool sUnit::addUnitLike(u32 line, cUnit* unit, cUnit* other) {
    return addUnit(line, unit, other ? other->mUnitGroup : 0);
}

void sUnit::applyDefaultGroups(cUnit* unit) {
    if (!unit) return;
    unit->mUnitGroup = unit->getDefaultGroups();
    noteUnitChange();
}

void sUnit::setUnitGroups(cUnit* unit, u64 groups) {
    if (!unit || mGroupCount == 0) return;
    VxSystemLock::Guard hold(getLock());
    removeFromGroups(unit);
    if (groups != 0)
        unit->mUnitGroup = groups;
    else
        applyDefaultGroups(unit);
    unit->mUnitGroup |= unit->getClassGroups();
    for (u32 n = 0; n < mGroupCount; ++n) {
        if ((unit->mUnitGroup >> n) & 1u) mGroups[n].mUnits.push(unit);
    }
    noteUnitChange();
}

void sUnit::removeFromGroups(cUnit* unit) {
    if (!unit) return;
    VxSystemLock::Guard hold(getLock());
    for (u32 n = 0; n < mGroupCount; ++n) {
        if ((unit->mUnitGroup >> n) & 1u) mGroups[n].mUnits.remove(unit);
    }
    unit->mUnitGroup = 0;
    noteUnitChange();
}

void sUnit::addUnitToGroup(cUnit* unit, u32 group) {
    if (!unit || group >= mGroupCount || group < 16) return;
    VxSystemLock::Guard hold(getLock());
    if (unit->isInGroup(group)) return;
    unit->mUnitGroup |= 1ull << group;
    mGroups[group].mUnits.push(unit);
    noteUnitChange();
}

bool sUnit::unlinkUnit(cUnit* unit) {
    if (!unit) return false;
    VxSystemLock::Guard hold(getLock());
    const u32 line = unit->getMoveLine();
    if (line == cUnit::kNoLine) return false;
    MoveLine* l = line < mLineCount ? &mLines[line] : nullptr;
    if (unit->mpPrev)
        unit->mpPrev->mpNext = unit->mpNext;
    else if (l && l->mpTop == unit)
        l->mpTop = unit->mpNext;
    if (unit->mpNext)
        unit->mpNext->mpPrev = unit->mpPrev;
    else if (l && l->mpBottom == unit)
        l->mpBottom = unit->mpPrev;
    // A pass walking the line moves on to the unit's successor instead.
    if (mpWalkNext == unit) mpWalkNext = unit->mpNext;
    if (l) ++mLineVersion[line];
    unit->setMoveLine(cUnit::kNoLine);
    unit->mpNext = nullptr;
    unit->mpPrev = nullptr;
    removeFromGroups(unit);
    return true;
}

bool sUnit::validate() {
    VxSystemLock::Guard hold(getLock());
    std::unordered_set<const cUnit*> onLines;
    std::vector<std::unordered_set<const cUnit*>> members(mGroupCount);
    for (u32 n = 0; n < mGroupCount; ++n) {
        const VxArray& list = mGroups[n].mUnits;
        for (u32 i = 0; i < list.getLength(); ++i) {
            const auto* unit = static_cast<const cUnit*>(list.get(i));
            if (!unit || !unit->isInGroup(n) || !members[n].insert(unit).second) return false;
        }
    }
    for (u32 line = 0; line < kMaxLines; ++line) {
        const MoveLine& l = mLines[line];
        if (line >= mLineCount) {
            if (l.mpTop || l.mpBottom) return false;
            continue;
        }
        const cUnit* prev = nullptr;
        for (const cUnit* u = l.mpTop; u; u = u->mpNext) {
            if (u->mpPrev != prev || u->getMoveLine() != line || !onLines.insert(u).second) return false;
            for (u32 n = 0; n < mGroupCount; ++n) {
                if (u->isInGroup(n) && !members[n].count(u)) return false;
            }
            prev = u;
        }
        if (l.mpBottom != prev) return false;
    }
    return true;
}

void sUnit::setGroupEnable(u32 group, bool on) {
    if (group >= mGroupCount) return;
    const u64 bit = 1ull << group;
    const u64 mask = on ? (mMoveEnableMask | bit) : (mMoveEnableMask & ~bit);
    if (mask == mMoveEnableMask) return;
    mMoveEnableMask = mask;
    noteUnitChange();
}

VxArray* sUnit::getGroupUnits(u32 group) { return group < mGroupCount ? &mGroups[group].mUnits : nullptr; }

void sUnit::killAll() {
    VxSystemLock::Guard hold(getLock());
    for (u32 i = 0; i < mLineCount; ++i) {
        for (cUnit* u = mLines[i].mpTop; u;) {
            cUnit* next = u->mpNext;
            const u32 s = u->getState();
            if (s != cUnit::STATE_DYING && s != cUnit::STATE_DEAD) u->kill();
            u = next;
        }
    }
}

bool sUnit::areGroupsDrawEnabled(const cUnit* unit) const { return unit && (unit->mUnitGroup & ~mDrawEnableMask) == 0; }

bool sUnit::isUnitDrawable(const cUnit* unit) const {
    if (!unit || !unit->isActiveAndDrawOn()) return false;
    const u32 line = unit->getMoveLine();
    if (line >= mLineCount || !mLines[line].getDraw()) return false;
    return areGroupsDrawEnabled(unit);
}

void sUnit::deleteAllUnits() {
    VxSystemLock::Guard hold(getLock());
    // Mark every unit of every line as being deleted, take the marked units
    // out of the group lists in one sweep per group, and clear every link
    // that holds one of them while they still exist.
    bool any = false;
    for (u32 i = 0; i < mLineCount; ++i) {
        for (cUnit* u = mLines[i].mpTop; u; u = u->mpNext) {
            u->setState(cUnit::STATE_NONE);
            any = true;
        }
    }
    if (!any) return;
    for (u32 n = 0; n < mGroupCount; ++n) {
        VxArray& members = mGroups[n].mUnits;
        u32 kept = 0;
        for (u32 k = 0; k < members.mLength; ++k) {
            VxObject* o = members.mpArray[k];
            if (o && static_cast<cUnit*>(o)->getState() == cUnit::STATE_NONE) continue;
            members.mpArray[kept++] = o;
        }
        for (u32 k = kept; k < members.mLength; ++k) members.mpArray[k] = nullptr;
        members.mLength = kept;
    }
    getUnitLinkList().clearDeletedUnits();

    for (u32 i = 0; i < mLineCount; ++i) {
        MoveLine& l = mLines[i];
        ++mLineVersion[i];
        cUnit* u = l.mpTop;
        l.mpTop = nullptr;
        l.mpBottom = nullptr;
        while (u) {
            cUnit* next = u->mpNext;
            u->mpNext = nullptr;
            u->mpPrev = nullptr;
            u->setMoveLine(cUnit::kNoLine);
            u->mUnitGroup = 0;
            delete u;
            u = next;
        }
    }
}

// ---- Passes ----

inline s32 sUnit::dueOf(const cUnit* unit, bool movePass) const {
    if (!isMoveEnabled(unit)) return 0;
    const u32 state = unit->getState();
    if (movePass) {
        // Anything but active (or the "none" of a unit being deleted) has
        // a state change due.
        if (state != cUnit::STATE_ACTIVE && state != cUnit::STATE_NONE) return -1;
        return unit->getMove() ? DUE_STEP | DUE_MOVE : DUE_STEP;
    }
    if (state == cUnit::STATE_NEW) return -1;  // its startup
    return unit->getMove() ? DUE_PASS_B : 0;
}

bool sUnit::isPassHeld() {
    const sMain* main = sMain::getInstance();
    return main && main->isFramePaused();
}

void sUnit::start(cUnit* unit) {
    unit->setState(cUnit::STATE_ACTIVE);
    unit->startup();
}

void sUnit::update() {
    FramePhaseHook hook(1);
    if (isPassHeld()) return;
    for (u32 i = 0; i < mLineCount; ++i) moveLine(i);
#if defined(QEL_ASSERTS)
    u64 changes = sUnitChanges.load(std::memory_order_relaxed);
    for (u32 v : mLineVersion) changes += v;
    if (gWalkedUnits.system != this || gWalkedUnits.changes != changes) {
        gWalkedUnits = {this, changes};
        VX_ASSERT(validate());
    }
#endif
}

void sUnit::moveLine(u32 index) {
    if (index >= mLineCount) return;
    MoveLine& line = mLines[index];
    if (line.getPause() || !line.mpTop) return;
    sMain* main = sMain::getInstance();
    const f32 step = line.mDeltaTime * (main ? main->mDeltaTime : 1.0f);
    const bool parallel = main && line.getParallel();
    if (parallel && runListed(main, index, RUN_MOVE, step)) return;
    mListed[index].mDueMove = false;
    mListed[index].mDueB = false;
    mListed[index].mDueC = false;

    for (cUnit* u = line.mpTop; u; u = mpWalkNext) {
        mpWalkNext = u->mpNext;
        __builtin_prefetch(mpWalkNext);
        if (!isMoveEnabled(u)) continue;
        setStep(u, step);
        switch (u->getState()) {
            case cUnit::STATE_NEW: start(u); break;
            case cUnit::STATE_DYING: u->setState(cUnit::STATE_DEAD); continue;
            case cUnit::STATE_DEAD:
                u->setState(cUnit::STATE_NONE);
                unlinkUnit(u);
                delete u;
                continue;
            default: break;
        }
        if (u->getMove()) {
            if (parallel)
                mJobUnits.push_back(u);
            else
                u->move();
        }
    }
    mpWalkNext = nullptr;
    if (parallel) runUnits(main, mJobUnits, RUN_COLLECTED_MOVE, step);
}

void sUnit::updatePassC() {
    FramePhaseHook hook(2);
    if (isPassHeld()) return;
    for (u32 i = 0; i < mLineCount; ++i) moveLinePassC(i);
}

void sUnit::moveLinePassC(u32 index) {
    if (index >= mLineCount) return;
    MoveLine& line = mLines[index];
    ListedLine& listed = mListed[index];
    const u32 version = mLineVersion[index];
    // The last list still holds the line when nothing joined or left it.
    const bool listCurrent = listed.mValid && listed.mVersion == version;
    const bool known = listCurrent && listed.mDueC && areDuesCurrent(listed);
    listed.mValid = false;
    listed.mDueC = false;
    if (line.getPause() || !line.mpTop) return;
    // The walk lists a parallel line's units for its next parallel runs,
    // which then need no walk of their own while the line stays unchanged.
    const bool list = line.getParallel() && sMain::getInstance();
    const u64 changes = sUnitChanges.load(std::memory_order_relaxed);
    std::vector<u8>& dues = listed.mDue;
    bool dueMove = true;
    bool dueB = true;
    cUnit* first = line.mpTop;
    size_t visited = 0;
    if (list && known && !listed.mUnits.empty() && listed.mUnits[0] == first) {
        // No unit has changed since the last middle pass, and the passes
        // since then followed its dues: the dues say what this pass does.
        visited = visitKnownPassC(index, version, changes);
        if (mLineVersion[index] == version && sUnitChanges.load(std::memory_order_relaxed) == changes) {
            mpWalkNext = nullptr;
            listed.mValid = true;
            listed.mDueMove = true;
            listed.mDueB = true;
            listed.mDueC = true;
            return;
        }
        // A visit changed something: the rest of the line is walked and
        // looked at as usual (what was already visited stays visited).
        first = mpWalkNext;
        dues.resize(visited);
    } else {
        dues.clear();
    }
    // The line's last list, however stale, tells which units come next:
    // fetching them well ahead spares the walk a wait at every unit (a
    // prefetch of a unit no longer there does no harm). While the list is
    // the line, the walk follows the list instead of the units' links, and
    // the list stays as it is.
    std::vector<cUnit*>& ahead = mWalkAhead;
    ahead.clear();
    if (list) ahead.swap(listed.mUnits);
    const size_t aheadCount = ahead.size();
    bool same = list && listCurrent && mLineVersion[index] == version &&
        (visited < aheadCount ? ahead[visited] == first : first == nullptr);
    for (cUnit* u = first; u; u = mpWalkNext) {
        if (same) {
            mpWalkNext = visited + 1 < aheadCount ? ahead[visited + 1] : nullptr;
        } else {
            mpWalkNext = u->mpNext;
            __builtin_prefetch(mpWalkNext);
            if (list) listed.mUnits.push_back(u);
        }
        if (visited + kWalkAhead < aheadCount) __builtin_prefetch(ahead[visited + kWalkAhead]);
        ++visited;
        if (isMoveEnabled(u)) {
            if (u->getState() == cUnit::STATE_NEW) {
                start(u);
                if (u->getMove()) u->move();
            }
            if (u->getMove()) u->movePassC();
        }
        if (list && mLineVersion[index] == version) {
            // The unit as its visit left it (a later visit that changes it
            // is counted); a visit that took a unit off or deleted one
            // leaves no list.
            const s32 move = dueOf(u, true);
            const s32 passB = dueOf(u, false);
            dueMove = dueMove && move >= 0;
            dueB = dueB && passB >= 0;
            dues.push_back(static_cast<u8>((move > 0 ? move : 0) | (passB > 0 ? passB : 0)));
        } else {
            same = false;
        }
    }
    mpWalkNext = nullptr;
    // Units added, taken off or deleted during the walk: no list.
    listed.mValid = list && mLineVersion[index] == version;
    if (listed.mValid && same) listed.mUnits.swap(ahead);
    listed.mVersion = version;
    // Units changed during the walk: the passes look at the line again.
    const bool still = listed.mValid && sUnitChanges.load(std::memory_order_relaxed) == changes;
    listed.mChanges = changes;
    listed.mMoveMask = mMoveEnableMask;
    listed.mDueMove = still && dueMove;
    listed.mDueB = still && dueB;
    listed.mDueC = still && dueMove && dueB;
}

size_t sUnit::visitKnownPassC(u32 index, u32 version, u64 changes) {
    const ListedLine& listed = mListed[index];
    cUnit* const* units = listed.mUnits.data();
    const u8* due = listed.mDue.data();
    const size_t n = listed.mUnits.size();
    for (size_t i = 0; i < n;) {
        cUnit* u = units[i];
        const u8 d = due[i];
        ++i;
        mpWalkNext = i < n ? units[i] : nullptr;
        if (i + kWalkAhead < n) __builtin_prefetch(units[i + kWalkAhead]);
        if (!(d & DUE_MOVE)) continue;
        u->movePassC();
        if (mLineVersion[index] != version || sUnitChanges.load(std::memory_order_relaxed) != changes) return i;
    }
    return n;
}

void sUnit::updatePassB() {
    FramePhaseHook hook(3);
    if (isPassHeld()) return;
    for (u32 i = 0; i < mLineCount; ++i) moveLinePassB(i);
}

void sUnit::moveLinePassB(u32 index) {
    if (index >= mLineCount) return;
    MoveLine& line = mLines[index];
    if (line.getPause() || !line.mpTop) return;
    sMain* main = sMain::getInstance();
    const bool parallel = main && line.getParallel();
    if (parallel && runListed(main, index, RUN_PASS_B, 0.0f)) return;
    mListed[index].mDueMove = false;
    mListed[index].mDueC = false;
    for (cUnit* u = line.mpTop; u; u = mpWalkNext) {
        mpWalkNext = u->mpNext;
        __builtin_prefetch(mpWalkNext);
        if (!isMoveEnabled(u)) continue;
        if (u->getState() == cUnit::STATE_NEW) {
            start(u);
            if (u->getMove()) {
                u->move();
                u->movePassC();
            }
        }
        if (u->getMove()) {
            if (parallel)
                mJobUnits.push_back(u);
            else
                u->movePassB();
        }
    }
    mpWalkNext = nullptr;
    if (parallel) runUnits(main, mJobUnits, RUN_COLLECTED_PASS_B, 0.0f);
}

bool sUnit::runListed(sMain* main, u32 index, u32 mode, f32 step) {
    // The middle pass's list holds the line as it is now when nothing was
    // added to it or taken off it since. A look over the list, in parallel,
    // makes the walk's decisions for every unit (time step, call or not),
    // unless a unit needs the calling thread (a new unit's startup; a dying
    // or dead unit's next state in the move pass): then the line is walked.
    // Otherwise the jobs do the walk's work, in runs of neighbouring units.
    // While no unit has changed since the middle pass, what it saw stands
    // and no look is needed.
    ListedLine& listed = mListed[index];
    if (!listed.mValid || listed.mVersion != mLineVersion[index]) return false;
    bool& due = mode == RUN_MOVE ? listed.mDueMove : listed.mDueB;
    if (due && areDuesCurrent(listed)) {
        due = false;  // once: the pass may change what the next one does
        mpJobDue = listed.mDue.data();
    } else {
        listed.mDueMove = false;
        listed.mDueB = false;
        listed.mDueC = false;
        mJobDue.resize(listed.mUnits.size());
        mJobFound.store(false, std::memory_order_relaxed);
        runUnits(main, listed.mUnits, mode == RUN_MOVE ? RUN_SCAN_MOVE : RUN_SCAN_PASS_B, step);
        if (mJobFound.load(std::memory_order_relaxed)) return false;
        mpJobDue = mJobDue.data();
    }
    runUnits(main, listed.mUnits, mode, step);
    mpJobDue = nullptr;
    return true;
}

bool sUnit::areDuesCurrent(const ListedLine& listed) const {
    return listed.mChanges == sUnitChanges.load(std::memory_order_relaxed) && listed.mMoveMask == mMoveEnableMask;
}

void sUnit::runUnits(sMain* main, std::vector<cUnit*>& units, u32 mode, f32 step) {
    const size_t n = units.size();
    if (n == 0) return;
    mpJobArray = units.data();
    mJobMode = mode;
    mJobStep = step;
    const u32 run = unitsPerJob(n);
    const sMain::JobFunction body = sMain::jobMethod<&sUnit::runChunk>();
    for (size_t begin = 0; begin < n; begin += run) {
        const size_t end = n - begin > run ? begin + run : n;
        main->addJob(sMain::JOB_ARG2, this, body, begin, end);
    }
    main->runJobs(sMain::JOB_ARG2);
    mpJobArray = nullptr;
    if (&units == &mJobUnits) mJobUnits.clear();
}

void sUnit::runChunk(uintptr_t begin, uintptr_t end) {
    cUnit* const* units = mpJobArray;
    switch (mJobMode) {
        case RUN_COLLECTED_MOVE:
            for (uintptr_t i = begin; i < end; ++i) units[i]->move();
            break;
        case RUN_COLLECTED_PASS_B:
            for (uintptr_t i = begin; i < end; ++i) units[i]->movePassB();
            break;
        case RUN_SCAN_MOVE:
        case RUN_SCAN_PASS_B: {
            if (mJobFound.load(std::memory_order_relaxed)) return;
            const bool movePass = mJobMode == RUN_SCAN_MOVE;
            for (uintptr_t i = begin; i < end; ++i) {
                const s32 due = dueOf(units[i], movePass);
                if (due < 0) {
                    mJobFound.store(true, std::memory_order_relaxed);
                    return;
                }
                mJobDue[i] = static_cast<u8>(due);
            }
            break;
        }
        case RUN_MOVE:
            // What was due when the pass began, as on a walked line: a unit
            // another one kills meanwhile still gets its call.
            for (uintptr_t i = begin; i < end; ++i) {
                const u8 due = mpJobDue[i];
                if (!(due & DUE_STEP)) continue;
                setStep(units[i], mJobStep);
                if (due & DUE_MOVE) units[i]->move();
            }
            break;
        case RUN_PASS_B:
            for (uintptr_t i = begin; i < end; ++i) {
                if (mpJobDue[i] & DUE_PASS_B) units[i]->movePassB();
            }
            break;
        case RUN_REBUILD_CACHE:
            if (const auto rebuild = drawCacheHooks().rebuild)
                for (uintptr_t i = begin; i < end; ++i) rebuild(units[i]);
            break;
        default: break;
    }
}

void sUnit::drawChunk(cDraw* recorder, uintptr_t chunk) {
    const size_t n = mJobUnits.size();
    const size_t begin = static_cast<size_t>(chunk) * mJobChunk;
    const size_t end = n - begin > mJobChunk ? begin + mJobChunk : n;
    cUnit* const* units = mJobUnits.data();
    for (size_t i = begin; i < end; ++i) units[i]->draw(recorder);
}

void sUnit::shiftOrigin(const VxVector4& offset, u32) {
    for (u32 i = 0; i < mLineCount; ++i) shiftOriginLine(offset, i, kZero);
}

void sUnit::shiftOriginLine(const VxVector4& offset, u32 index, const VxVector4& second) {
    if (index >= mLineCount) return;
    for (cUnit* u = mLines[index].mpTop; u;) {
        cUnit* next = u->mpNext;
        u->shiftOrigin(offset, second);
        u = next;
    }
}

// ---- Draw pass ----

bool sUnit::isDrawn(const cUnit* unit, u32 view, u32 any, u32 mask, u32 value) const {
    const u32 f = unit->flags();
    const u32 m = unit->mDrawMode;
    if ((f & cUnit::kStateMask) != cUnit::STATE_ACTIVE) return false;
    if ((f & cUnit::kDrawOnMask) != cUnit::kDrawOnMask) return false;
    if ((any & m) == 0) return false;
    if (((mask & m) & 0xFFFFu) != value) return false;
    if (view >= 14 || ((f >> cUnit::kViewShift) & (1u << view) & cUnit::kViewMask) == 0) return false;
    return (unit->mUnitGroup & ~mDrawEnableMask) == 0;
}

void sUnit::draw(cDraw* context) {
    FramePhaseHook hook(4);
    if (!context) return;
    const u32 view = context->mView;
    const u32 any = context->mDrawModeAny;
    const u32 mask = context->mDrawModeMask;
    const u32 value = context->mDrawModeValue;
    sMain* main = sMain::getInstance();
    u32 threads = main ? main->getFrameJobThreadNum() : 1;
    if (threads > kRecorderCount) threads = kRecorderCount;

    if (!main || threads <= 1 || isParallelSection()) {
        // Already inside a parallel run, or one thread: draw in line and list
        // order; the primitives the units record are drawn in this view.
        primPushLayer(context, nullptr, 0, 1);
        for (u32 i = 0; i < mLineCount; ++i) {
            if (!mLines[i].getDraw()) continue;
            for (cUnit* u = mLines[i].mpTop; u;) {
                cUnit* next = u->mpNext;
                __builtin_prefetch(next);
                if (isDrawn(u, view, any, mask, value)) u->draw(context);
                u = next;
            }
        }
        primFlush(context, nullptr, 0);
        return;
    }

    // Each job thread draws into its own recorder; the recorders are joined
    // back into the context in recorder order.
    for (u32 i = 0; i < mLineCount; ++i) {
        if (!mLines[i].getDraw()) continue;
        for (cUnit* u = mLines[i].mpTop; u;) {
            cUnit* next = u->mpNext;
            __builtin_prefetch(next);
            if (isDrawn(u, view, any, mask, value)) mJobUnits.push_back(u);
            u = next;
        }
    }
    cDraw::fork(*context, mRecorders, threads);
    primPushLayer(context, mRecorders, threads, 1);
    for (u32 k = 0; k < kRecorderCount; ++k) main->setJobThreadArgument(k, reinterpret_cast<uintptr_t>(&mRecorders[k]));
    const u32 n = static_cast<u32>(mJobUnits.size());
    mJobChunk = unitsPerJob(n);
    for (u32 c = 0; c * mJobChunk < n; ++c)
        main->addJob(sMain::JOB_THREAD_ARG_ARG, this, sMain::jobMethod<&sUnit::drawChunk>(), c);
    main->runJobs(sMain::JOB_THREAD_ARG_ARG);
    mJobUnits.clear();
    primFlush(context, mRecorders, threads);
    cDraw::join(*context, mRecorders, threads);
}

// ---- Draw-command cache ----

void sUnit::updateDrawCommandCache() {
    if (mCacheSwitch != mCacheState) {
        mCacheState = mCacheSwitch;
        if (!mCacheState) dropModelDrawCaches();
    }
    if (!mCacheState) return;
    const DrawCacheHooks& hooks = drawCacheHooks();
    if (!hooks.keepsCache || !hooks.rebuild) return;
    for (u32 i = 0; i < mLineCount; ++i) {
        for (cUnit* u = mLines[i].mpTop; u; u = u->mpNext) {
            if (hooks.keepsCache(u)) mJobUnits.push_back(u);
        }
    }
    sMain* main = sMain::getInstance();
    if (main && main->getFrameJobThreadNum() > 1 && !isParallelSection()) {
        runUnits(main, mJobUnits, RUN_REBUILD_CACHE, 0.0f);
        return;
    }
    for (cUnit* u : mJobUnits) hooks.rebuild(u);
    mJobUnits.clear();
}

void sUnit::dropModelDrawCaches() {
    const auto clear = drawCacheHooks().clear;
    if (!clear) return;
    for (u32 i = 0; i < mLineCount; ++i) {
        for (cUnit* u = mLines[i].mpTop; u;) {
            cUnit* next = u->mpNext;
            clear(u);
            u = next;
        }
    }
}

sUnit::DrawCacheHooks& sUnit::drawCacheHooks() {
    static DrawCacheHooks hooks;
    return hooks;
}
