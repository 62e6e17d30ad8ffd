/*
 * Drives sUnit, the manager that keeps units on move lines and in groups, with probe units that
 * append their calls to a log. Most cases add units, run frames and compare that log, the units'
 * states and the line and group lists. A frame refreshes the links first and then runs update,
 * updatePassC and updatePassB; a killed unit needs two updates to go, one that marks it dead and
 * one that deletes it. Further cases cover which units a draw reaches, names and counts, the
 * property lists, and the forking and joining of cDraw recorders.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "probe_unit.h"

namespace {

// Gives each test a fresh manager and log. Units made through add() belong to the manager and go
// when it deletes them; a test that unlinks one owns it again and deletes it itself.
class UnitManagerTest : public ::testing::Test {
protected:
    // A frame as the main system runs it: the link refresh of the frame
    // pacing, then the three move passes.
    void frame() {
        // Has to come before update(): links to units marked dead read null from here, so no link
        // still points at a unit when the move pass deletes it.
        getUnitLinkList().refreshAll();
        mUnits.update();
        mUnits.updatePassC();
        mUnits.updatePassB();
    }

    // Puts a new probe at the tail of `line`. A `groups` mask of 0 selects the unit's own default
    // groups, and `deleted`, if given, lets a test see the deletion without touching the freed
    // unit.
    ProbeUnit* add(u32 line, int id, u64 groups = 0, bool* deleted = nullptr) {
        auto* u = new ProbeUnit(id, &mLog, deleted);
        EXPECT_TRUE(mUnits.addUnit(line, u, groups));
        return u;
    }

    // Copies the line from head to tail, so that comparisons check the order as well as the
    // members.
    std::vector<cUnit*> lineUnits(u32 line) {
        std::vector<cUnit*> out;
        for (cUnit* u = mUnits.getLine(line)->getTop(); u; u = u->getNext()) out.push_back(u);
        return out;
    }

    // Declared ahead of mUnits and so destroyed after it: the probes hold this log's address, and
    // it outlives the manager they sit in.
    std::vector<UnitCall> mLog;
    sUnit mUnits{8, 32};
};

// Compares by pointer. The array must exist; getGroupUnits returns null for a group past the
// count.
bool inArray(VxArray* a, cUnit* u) {
    for (u32 i = 0; i < a->getLength(); ++i)
        if (a->get(i) == u) return true;
    return false;
}

}  // namespace

TEST_F(UnitManagerTest, AddedUnitIsTheTailWithItsLineNumber) {
    ProbeUnit* a = add(3, 1, 1ull << 20);
    ProbeUnit* b = add(3, 2, 1ull << 20);
    EXPECT_EQ(b->getMoveLine(), 3u);
    EXPECT_EQ(mUnits.getLine(3)->getBottom(), b);
    EXPECT_EQ(b->getPrev(), a);
    EXPECT_EQ(a->getNext(), b);
    EXPECT_EQ(lineUnits(3), (std::vector<cUnit*>{a, b}));

    EXPECT_TRUE(mUnits.unlinkUnit(a));
    // 127 is the line number of a unit on no line.
    EXPECT_EQ(a->getMoveLine(), 127u);
    EXPECT_EQ(a->getUnitGroup(), 0u);
    EXPECT_FALSE(inArray(mUnits.getGroupUnits(20), a));
    EXPECT_EQ(a->getNext(), nullptr);
    EXPECT_EQ(mUnits.getLine(3)->getTop(), b);
    EXPECT_EQ(b->getPrev(), nullptr);
    EXPECT_FALSE(mUnits.unlinkUnit(a));  // on no line
    EXPECT_FALSE(mUnits.unlinkUnit(nullptr));
    EXPECT_TRUE(mUnits.validate());
    // Unlinking handed the unit back, so the manager will not delete it.
    delete a;
}

// A refused add must change nothing: the unit keeps its flags, groups and line, and neither the
// target line nor the requested group 18 gains an entry.
TEST_F(UnitManagerTest, AddUnitRefusesBadLinesAndLinkedUnits) {
    ProbeUnit* a = add(2, 1, 1ull << 17);
    const u32 flags = a->getFlags();
    EXPECT_FALSE(mUnits.addUnit(2, a, 1ull << 18));  // already on this line
    EXPECT_FALSE(mUnits.addUnit(5, a, 1ull << 18));  // or on any
    EXPECT_EQ(a->getFlags(), flags);
    EXPECT_EQ(a->getUnitGroup(), 1ull << 17);
    EXPECT_EQ(lineUnits(2), std::vector<cUnit*>{a});
    EXPECT_TRUE(lineUnits(5).empty());
    EXPECT_EQ(mUnits.getGroupUnits(18)->getLength(), 0u);

    // Can live on the stack because every add below is refused, so the manager never comes to own
    // it.
    ProbeUnit loose(9, &mLog);
    EXPECT_FALSE(mUnits.addUnit(8, &loose, 0));  // line count is 8
    EXPECT_FALSE(mUnits.addUnit(127, &loose, 0));
    EXPECT_FALSE(mUnits.addUnit(0xFFFFFFFFu, &loose, 0));
    EXPECT_EQ(loose.getMoveLine(), 127u);
    EXPECT_FALSE(mUnits.addUnit(0, nullptr, 0));
    for (u32 i = 0; i < mUnits.getLineCount(); ++i) {
        if (i != 2) {
            EXPECT_EQ(mUnits.getLine(i)->getTop(), nullptr);
        }
    }
}

// Follows one unit's 64-bit mask and the group lists side by side. Most calls change both, but
// bits past the group count exist in the mask alone, and applyDefaultGroups writes only the mask.
TEST_F(UnitManagerTest, GroupMasksAndLists) {
    auto* u = new ProbeUnit(1, &mLog);
    u->mDefaultGroups = (1ull << 2) | (1ull << 40);  // 40 lies beyond the 32 groups
    u->mClassGroups = 1ull << 5;
    ASSERT_TRUE(mUnits.addUnit(0, u, 0));
    // With a mask of 0 the defaults (bits 2 and 40) are joined with the class bit 5. Bit 40 is
    // kept in the mask although no list stands behind it.
    EXPECT_EQ(u->getUnitGroup(), (1ull << 2) | (1ull << 5) | (1ull << 40));
    EXPECT_TRUE(inArray(mUnits.getGroupUnits(2), u));
    EXPECT_TRUE(inArray(mUnits.getGroupUnits(5), u));

    mUnits.setUnitGroups(u, 1ull << 7);  // a mask replaces the defaults; class groups stay
    EXPECT_EQ(u->getUnitGroup(), (1ull << 7) | (1ull << 5));
    EXPECT_FALSE(inArray(mUnits.getGroupUnits(2), u));
    EXPECT_EQ(mUnits.getGroupUnits(5)->getLength(), 1u);

    mUnits.addUnitToGroup(u, 3);  // system groups cannot be joined this way
    mUnits.addUnitToGroup(u, 32);  // beyond the count
    mUnits.addUnitToGroup(u, 20);
    // Joining a second time must not add a second entry: the list length stays 1.
    mUnits.addUnitToGroup(u, 20);
    EXPECT_EQ(u->getUnitGroup(), (1ull << 7) | (1ull << 5) | (1ull << 20));
    EXPECT_EQ(mUnits.getGroupUnits(20)->getLength(), 1u);
    EXPECT_EQ(mUnits.getGroupUnits(32), nullptr);

    // Takes over the groups of `u` as they are now, bits 5, 7 and 20, rather than the new unit's
    // own defaults.
    auto* like = new ProbeUnit(2, &mLog);
    ASSERT_TRUE(mUnits.addUnitLike(1, like, u));
    EXPECT_EQ(like->getUnitGroup(), u->getUnitGroup());

    mUnits.removeFromGroups(u);
    EXPECT_EQ(u->getUnitGroup(), 0u);
    EXPECT_FALSE(inArray(mUnits.getGroupUnits(20), u));
    EXPECT_TRUE(inArray(mUnits.getGroupUnits(20), like));

    mUnits.applyDefaultGroups(u);
    // The class bit 5 is absent: this call sets the defaults alone, unlike addUnit with a mask of
    // 0.
    EXPECT_EQ(u->getUnitGroup(), (1ull << 2) | (1ull << 40));
    EXPECT_FALSE(inArray(mUnits.getGroupUnits(2), u));  // the lists are not touched
    // Clears the bits that no list backs, so the mask and the lists agree again.
    mUnits.removeFromGroups(u);

    mUnits.setGroupEnable(40, false);  // out of range: ignored
    EXPECT_EQ(mUnits.getMoveEnableMask(), ~0ull);
}

// A unit killed in frame N, after the link refresh, is marked dead by that frame's move pass but
// stays in memory until the move pass of frame N+1. Holders of a link thus get one refresh in
// between to see null.
TEST_F(UnitManagerTest, KilledUnitIsDeadThenDeletedAndItsLinkClears) {
    bool deleted = false;
    ProbeUnit* u = add(0, 1, 0, &deleted);
    UnitLink link;
    link = u;
    frame();  // frame N-1: started and moved
    EXPECT_EQ(u->getState(), cUnit::STATE_ACTIVE);
    EXPECT_EQ(u->count('M'), 1);

    // Frame N: the unit is killed after the frame start, before the move pass.
    getUnitLinkList().refreshAll();
    // Falls after refreshAll, so this frame's refresh has already missed it and the link keeps
    // returning the unit until the next one.
    u->kill();
    EXPECT_FALSE(u->isAlive());
    mUnits.update();
    EXPECT_EQ(u->getState(), cUnit::STATE_DEAD);
    mUnits.updatePassC();
    mUnits.updatePassB();
    // The counts stay at the 1 of the first frame: a unit that is dying or dead gets no call from
    // any of the three passes.
    EXPECT_EQ(u->count('M'), 1);
    EXPECT_EQ(u->count('C'), 1);
    EXPECT_EQ(u->count('B'), 1);
    EXPECT_EQ(link.get(), u);
    EXPECT_FALSE(deleted);

    // Frame N+1: the link reads null from the frame start; the move pass deletes.
    getUnitLinkList().refreshAll();
    EXPECT_EQ(link.get(), nullptr);
    EXPECT_FALSE(deleted);
    mUnits.update();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(mUnits.getLine(0)->getTop(), nullptr);
    // Counted in the log, because `u` is freed by now and u->count() would read a deleted object.
    const int moves = static_cast<int>(std::count(mLog.begin(), mLog.end(), UnitCall{1, 'M'}));
    EXPECT_EQ(moves, 1);
}

// The first frame's refresh already clears the link, and the second frame has deleted the unit.
// The empty log shows that not even the start call was made.
TEST_F(UnitManagerTest, NewUnitKilledBeforeItsFirstPassNeverStarts) {
    bool deleted = false;
    ProbeUnit* u = add(0, 1, 0, &deleted);
    UnitLink link(u);
    u->kill();
    frame();
    EXPECT_EQ(link.get(), nullptr);  // killed before this frame's start
    frame();
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(mLog.empty());
}

// The fixed unit outlives both kill() and killAll(), while the plain one is marked dead in the
// next frame and deleted in the one after.
TEST_F(UnitManagerTest, FixedUnitsIgnoreKillAndKillAll) {
    ProbeUnit* fixed = add(0, 1);
    ProbeUnit* plain = add(0, 2);
    fixed->setFix(true);
    frame();
    fixed->kill();
    mUnits.killAll();
    EXPECT_EQ(fixed->getState(), cUnit::STATE_ACTIVE);
    EXPECT_EQ(plain->getState(), cUnit::STATE_DYING);
    frame();
    frame();
    EXPECT_EQ(lineUnits(0), std::vector<cUnit*>{fixed});
    // One move before the kills and two after them: the refused kill did not cost the fixed unit a
    // frame.
    EXPECT_EQ(fixed->count('M'), 3);
}

// Disabling a group's move freezes its units' life cycle: a new unit is not started and a killed
// one does not proceed to dead. Drawing goes on, as the command of unit 1 shows.
TEST_F(UnitManagerTest, MoveDisabledGroupsSurviveAndAreStillDrawn) {
    bool deleted = false;
    ProbeUnit* u = add(0, 1, 1ull << 20, &deleted);
    u->mDrawMode = 1;
    ProbeUnit* waiting = add(0, 2, 1ull << 21);
    mUnits.setGroupEnable(21, false);
    frame();
    EXPECT_EQ(waiting->getState(), cUnit::STATE_NEW);  // not even started
    EXPECT_EQ(waiting->count('S'), 0);

    mUnits.setGroupEnable(20, false);
    frame();
    EXPECT_EQ(u->count('M'), 1);
    cDraw context;
    mUnits.draw(&context);
    EXPECT_EQ(context.getCommands(), std::vector<u32>{1});

    // kill() still changes the state at once, but two frames pass without the next step. Once the
    // group is enabled again, one frame marks the unit dead and the next deletes it.
    u->kill();
    frame();
    frame();
    EXPECT_FALSE(deleted);
    EXPECT_EQ(u->getState(), cUnit::STATE_DYING);
    mUnits.setGroupEnable(20, true);
    frame();
    EXPECT_EQ(u->getState(), cUnit::STATE_DEAD);
    frame();
    EXPECT_TRUE(deleted);
}

// A paused line holds an active, a dying and a new unit, and two frames must leave all three
// states as they were.
TEST_F(UnitManagerTest, PausedLineKeepsEveryState) {
    ProbeUnit* fresh = add(1, 1);
    ProbeUnit* dying = add(1, 2);
    frame();
    dying->kill();
    auto* later = new ProbeUnit(3, &mLog);
    mUnits.addUnit(1, later, 0);
    mUnits.getLine(1)->setPause(true);
    // Drops the calls of the unpaused frame, so the empty log at the end speaks for the paused
    // frames alone.
    mLog.clear();
    frame();
    frame();
    EXPECT_EQ(fresh->getState(), cUnit::STATE_ACTIVE);
    EXPECT_EQ(dying->getState(), cUnit::STATE_DYING);
    EXPECT_EQ(later->getState(), cUnit::STATE_NEW);
    EXPECT_TRUE(mLog.empty());
}

// A unit added in the middle of a frame first receives the calls it has missed. Unit 2 arrives
// during the middle pass and gets S, M and C there; unit 3 arrives before the last pass and gets
// S, M, C and B in one visit.
TEST_F(UnitManagerTest, PassesCallInTheirOrderAndUnitsAddedMidFrameCatchUp) {
    ProbeUnit* a = add(0, 1);
    add(0, 9);
    ProbeUnit* inC = nullptr;
    // During the middle pass, unit 1 appends unit 2 behind unit 9.
    a->mOnPassC = [&](ProbeUnit*) {
        // The check keeps this to one unit, since the hook runs again in the second updatePassC
        // below.
        if (!inC) {
            inC = new ProbeUnit(2, &mLog);
            mUnits.addUnit(0, inC, 0);
        }
    };
    getUnitLinkList().refreshAll();
    mUnits.update();
    mUnits.updatePassC();
    // Between the middle and the last pass, unit 3 arrives.
    auto* beforeB = new ProbeUnit(3, &mLog);
    mUnits.addUnit(0, beforeB, 0);
    mUnits.updatePassB();
    const std::vector<UnitCall> expected = {
        {1, 'S'}, {1, 'M'}, {9, 'S'}, {9, 'M'},  // move pass
        {1, 'C'}, {9, 'C'}, {2, 'S'}, {2, 'M'}, {2, 'C'},  // the middle pass reaches the new tail
        {1, 'B'}, {9, 'B'}, {2, 'B'},  // last pass
        {3, 'S'}, {3, 'M'}, {3, 'C'}, {3, 'B'},
    };
    EXPECT_EQ(mLog, expected);

    // A unit appended while the line's last unit is visited waits for the next pass.
    mLog.clear();
    ProbeUnit* tail = beforeB;
    ProbeUnit* added = nullptr;
    tail->mOnPassC = [&](ProbeUnit*) {
        if (!added) {
            added = new ProbeUnit(4, &mLog);
            mUnits.addUnit(0, added, 0);
        }
    };
    mUnits.updatePassC();
    // The walk was already at the last unit when the new one was appended, so it ended without
    // visiting it.
    EXPECT_EQ(added->count('S'), 0);
    mUnits.updatePassB();
    EXPECT_EQ(added->count('S'), 1);
}

// The walk must survive changes made by the unit being visited. Unit 2 is killed before its turn
// and so is marked dead instead of moved; unit 3 takes itself off the line, and unit 4 is still
// reached.
TEST_F(UnitManagerTest, KillsAndUnlinksDuringAPassDoNotCutTheWalkShort) {
    ProbeUnit* a = add(0, 1);
    ProbeUnit* b = add(0, 2);
    ProbeUnit* c = add(0, 3);
    ProbeUnit* d = add(0, 4);
    frame();
    mLog.clear();
    // Unit 1 kills itself and the unit after it; unit 3 takes itself off the line.
    a->mOnMove = [&](ProbeUnit* self) {
        self->kill();
        b->kill();
    };
    c->mOnMove = [&](ProbeUnit* self) { mUnits.unlinkUnit(self); };
    mUnits.update();
    EXPECT_EQ(mLog, (std::vector<UnitCall>{{1, 'M'}, {3, 'M'}, {4, 'M'}}));
    EXPECT_EQ(b->getState(), cUnit::STATE_DEAD);
    // Unit 1 killed itself during its own visit, so it is only dying here, one step behind unit 2.
    // The first frame below deletes unit 2 and marks unit 1 dead; the second deletes unit 1.
    EXPECT_EQ(lineUnits(0), (std::vector<cUnit*>{a, b, d}));
    mUnits.updatePassC();
    mUnits.updatePassB();
    frame();
    frame();
    EXPECT_EQ(lineUnits(0), std::vector<cUnit*>{d});
    // Three moves since the log was cleared: the update above and the two frames.
    EXPECT_EQ(d->count('M'), 3);
    EXPECT_TRUE(mUnits.validate());
    // Unit 3 left the line by itself and belongs to the test now.
    delete c;
}

TEST_F(UnitManagerTest, AVisitThatRemovesTheNextUnitDoesNotEndTheWalk) {
    ProbeUnit* a = add(0, 1);
    bool deleted = false;
    ProbeUnit* b = add(0, 2, 0, &deleted);
    ProbeUnit* c = add(0, 3);
    ProbeUnit* d = add(0, 4);
    // Unit 1 deletes the unit after it outright; in the middle pass unit 3
    // moves the unit after it to another line.
    a->mOnMove = [&](ProbeUnit*) {
        // The probe's destructor sets the flag, which stops a later run of this hook from deleting
        // twice.
        if (!deleted) delete b;
    };
    c->mOnPassC = [&](ProbeUnit*) {
        if (d->getMoveLine() == 0) {
            mUnits.unlinkUnit(d);
            mUnits.addUnit(1, d, 0);
        }
    };
    frame();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(c->count('M'), 1);
    EXPECT_EQ(lineUnits(0), (std::vector<cUnit*>{a, c}));
    EXPECT_EQ(lineUnits(1), std::vector<cUnit*>{d});
    EXPECT_EQ(d->count('C'), 1);  // once: on line 1, later in the same pass
    EXPECT_EQ(d->count('B'), 1);
    EXPECT_TRUE(mUnits.validate());
}

// Separates the two questions: draw() also applies the context's view and draw modes, while
// isUnitDrawable leaves those out. That is why the view and mode rows are not drawn and yet count
// as drawable.
TEST(UnitDrawTest, DrawPassSelectsByStateSwitchesModesViewsAndLines) {
    struct Case {
        const char* what;
        void (*setup)(ProbeUnit*, sUnit*);
        bool drawn;
        bool drawable;  // isUnitDrawable: state, switches, line and groups only
    };
    const Case cases[] = {
        {"plain", [](ProbeUnit*, sUnit*) {}, true, true},
        {"view missing", [](ProbeUnit* u, sUnit*) { u->setDrawView(0x4); }, false, true},
        {"draw switch off", [](ProbeUnit* u, sUnit*) { u->setDraw(false); }, false, false},
        {"display switch off", [](ProbeUnit* u, sUnit*) { u->setDisplaySwitch(false); }, false, false},
        {"mode outside the any-mask", [](ProbeUnit* u, sUnit*) { u->mDrawMode = 0x100; }, false, true},
        {"mode fails the match", [](ProbeUnit* u, sUnit*) { u->mDrawMode = 0x3; }, false, true},
        {"dying", [](ProbeUnit* u, sUnit*) { u->kill(); }, false, false},
        {"line not drawn", [](ProbeUnit*, sUnit* s) { s->getLine(2)->setDraw(false); }, false, false},
    };
    for (const Case& c : cases) {
        sUnit units(4, 32);
        auto* u = new ProbeUnit(7, nullptr);
        u->mDrawMode = 0x1;
        ASSERT_TRUE(units.addUnit(2, u, 0));
        // Runs before the setup, so that the unit is active and the changed switch, mode, view or
        // kill is the only reason for it not to be drawn.
        units.update();  // active
        c.setup(u, &units);
        cDraw context;
        context.mView = 1;
        // A mode must share a bit with 0xFF and, masked with 0x2, equal 0. Mode 0x1 passes both;
        // 0x100 & 0xFF is 0 and fails the first; 0x3 & 0x2 is 2 and fails the second.
        context.mDrawModeAny = 0xFF;
        context.mDrawModeMask = 0x2;
        context.mDrawModeValue = 0;
        units.draw(&context);
        EXPECT_EQ(context.getCommands().size(), c.drawn ? 1u : 0u) << c.what;
        EXPECT_EQ(units.isUnitDrawable(u), c.drawable) << c.what;
    }

    // Views 14 and above never match, whatever the mask.
    sUnit units(4, 32);
    auto* u = new ProbeUnit(8, nullptr);
    u->mDrawMode = 1;
    units.addUnit(0, u, 0);
    // Sets bits 0 to 13, so view 13 draws. Views 32 and up matter because shifting a 32-bit 1 that
    // far is undefined in C++, so the range has to be checked before any shift.
    u->setDrawView(0x3FFF);
    units.update();
    for (u32 view : {13u, 14u, 31u, 32u, 200u, 255u}) {
        cDraw context;
        context.mView = static_cast<u8>(view);
        units.draw(&context);
        EXPECT_EQ(context.getCommands().size(), view == 13 ? 1u : 0u) << view;
    }
    EXPECT_FALSE(units.isUnitDrawable(nullptr));
    EXPECT_FALSE(units.areGroupsDrawEnabled(nullptr));
}

TEST_F(UnitManagerTest, SerialDrawFollowsLineAndListOrder) {
    ProbeUnit* late = add(3, 3);
    add(0, 1);
    add(0, 2);
    late->mDrawMode = 0;  // not drawn: no mode bit
    add(3, 4);
    for (cUnit* u = mUnits.getLine(0)->getTop(); u; u = u->getNext()) u->mDrawMode = 1;
    mUnits.getLine(3)->getBottom()->mDrawMode = 1;
    frame();
    cDraw context;
    mUnits.draw(&context);
    EXPECT_EQ(context.getCommands(), (std::vector<u32>{1, 2, 4}));
    // The units must have been given the caller's own context, not some other recorder.
    for (cUnit* u = mUnits.getLine(0)->getTop(); u; u = u->getNext())
        EXPECT_EQ(static_cast<ProbeUnit*>(u)->mpDrawnInto, &context);
    EXPECT_EQ(late->mDraws.load(), 0);
}

// No frame has run, so units 2 and 3 are still new and unit 1 is killed; the shift must reach them
// all the same, or their positions would keep the old origin.
TEST_F(UnitManagerTest, ShiftOriginReachesEveryUnitWhateverItsState) {
    ProbeUnit* a = add(0, 1);
    add(1, 2);
    add(1, 3);
    a->kill();
    mLog.clear();
    mUnits.shiftOrigin(VxVector4{1, 2, 3, 0}, 0);
    EXPECT_EQ(mLog, (std::vector<UnitCall>{{1, 'O'}, {2, 'O'}, {3, 'O'}}));
}

TEST_F(UnitManagerTest, DeleteAllUnitsDeletesEveryUnitAndClearsEveryLink) {
    bool deleted[3] = {};
    ProbeUnit* a = add(0, 1, 1ull << 20, &deleted[0]);
    ProbeUnit* b = add(4, 2, 1ull << 20, &deleted[1]);
    ProbeUnit* c = add(4, 3, 0, &deleted[2]);
    // A parent and its child go in the same reset, with the parent ahead of the child on the line.
    auto* parent = new uCoord;
    auto* child = new uCoord;
    mUnits.addUnit(1, parent, 1ull << 20);
    mUnits.addUnit(1, child, 0);
    child->setParent(parent, -1);
    // Lives on the stack, so reset() must not delete it. Being on no line, it also keeps its place
    // in group 20, where it is the only member left afterwards.
    ProbeUnit loose(9, nullptr);  // in a group, on no line
    mUnits.setUnitGroups(&loose, 1ull << 20);
    frame();
    b->kill();
    // Unit 3 has two links, so clearing just one link per unit would show.
    UnitLink la(a), lb(b), lc(c), lp(parent), lc2(c);

    mUnits.reset();
    for (bool d : deleted) EXPECT_TRUE(d);
    for (UnitLink* l : {&la, &lb, &lc, &lp, &lc2}) EXPECT_EQ(l->get(), nullptr);
    for (u32 i = 0; i < mUnits.getLineCount(); ++i) {
        EXPECT_EQ(mUnits.getLine(i)->getTop(), nullptr);
        EXPECT_EQ(mUnits.getLine(i)->getBottom(), nullptr);
    }
    VxArray* g = mUnits.getGroupUnits(20);
    ASSERT_EQ(g->getLength(), 1u);
    EXPECT_EQ(g->get(0), &loose);
    // Takes the stack unit out of the list before it goes out of scope, since the manager lives
    // longer.
    mUnits.removeFromGroups(&loose);
}

// Deleting a unit directly must clear its links without waiting for the next refresh, whether it
// was unlinked first or still sat on its line.
TEST_F(UnitManagerTest, UnitsDeletedByOtherCodeLeaveNoLinkOrList) {
    ProbeUnit* kept = add(0, 1, 1ull << 20);
    ProbeUnit* a = add(0, 2, 1ull << 20);
    UnitLink link(a);
    frame();
    // Taken off by code that keeps it, then deleted: the link clears at once.
    ASSERT_TRUE(mUnits.unlinkUnit(a));
    delete a;
    EXPECT_EQ(link.get(), nullptr);

    // Deleted while still on its line: it leaves the line and its groups.
    ProbeUnit* b = add(0, 3, 1ull << 20);
    link = b;
    delete b;
    EXPECT_EQ(link.get(), nullptr);
    EXPECT_EQ(lineUnits(0), std::vector<cUnit*>{kept});
    EXPECT_EQ(mUnits.getGroupUnits(20)->getLength(), 1u);
    EXPECT_TRUE(mUnits.validate());
    // Another frame walks the line, which now ends at the kept unit.
    frame();
}

// Group lists that disagree with the units' bits are reported; the lists
// are mended before the manager goes.
TEST_F(UnitManagerTest, ValidateReportsGroupListsThatDisagreeWithTheUnits) {
    ProbeUnit* a = add(0, 1, 1ull << 20);
    ProbeUnit* b = add(2, 2, 1ull << 21);
    ASSERT_TRUE(mUnits.validate());
    VxArray* g20 = mUnits.getGroupUnits(20);
    VxArray* g21 = mUnits.getGroupUnits(21);
    const struct {
        const char* name;
        VxArray* list;
        ProbeUnit* unit;
        bool push;
    } cases[] = {
        {"a unit on a line missing from its group", g20, a, false},
        {"a member without the group's bit", g21, a, true},
        {"a member listed twice", g21, b, true},
    };
    // Each case breaks one list, expects validate() to fail and restores the list, so the next
    // case starts from a valid manager.
    for (const auto& c : cases) {
        if (c.push)
            c.list->push(c.unit);
        else
            c.list->remove(c.unit);
        EXPECT_FALSE(mUnits.validate()) << c.name;
        if (c.push) {
            // Erases by position: the pushed entry is the last one, and in the duplicate case the
            // unit's rightful entry must stay.
            c.list->erase(c.list->getLength() - 1);
        } else {
            c.list->push(c.unit);
        }
        ASSERT_TRUE(mUnits.validate()) << c.name;
    }
}

TEST_F(UnitManagerTest, LineAndManagerProperties) {
    ProbeUnit* a = add(2, 1);
    ProbeUnit* b = add(2, 2);
    sUnit::MoveLine* line = mUnits.getLine(2);
    VxPropertyList list;
    line->registerProperties(&list);
    EXPECT_EQ(list.findByName("UnitNum")->getU32(), 2u);
    VxProperty* units = list.findByName("Unit");
    ASSERT_TRUE(units->isIndexed());
    units->setIndex(1);
    EXPECT_EQ(units->getObject(), b);
    units->setIndex(2);
    EXPECT_EQ(units->getObject(), nullptr);
    // A line does not know its own number: writing a unit is refused.
    ProbeUnit extra(3, nullptr);
    units->setIndex(0);
    EXPECT_FALSE(units->setObject(&extra));
    EXPECT_EQ(extra.getMoveLine(), 127u);
    EXPECT_EQ(line->getUnitNum(), 2u);
    EXPECT_EQ(line->getUnit(0), a);

    list.findByName("mParallel")->setU8(0);
    list.findByName("mPause")->setU8(1);
    list.findByName("mDraw")->setU8(0);
    // The three writes land in the low three bits, where only pause, 0x2, is set; the field from
    // bit 3 up still reads 127, which makes 0x3FA in all.
    EXPECT_EQ(line->mFlags, 0x2u | (127u << 3));
    EXPECT_STREQ(list.findByName("mName")->getString(), "Line2");

    VxPropertyList managerList;
    mUnits.registerProperties(&managerList);
    VxProperty* lines = managerList.findByName("mMoveLine");
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(lines->isIndexed());
    lines->setIndex(2);
    EXPECT_EQ(lines->getObject(), line);
    lines->setIndex(8);
    EXPECT_EQ(lines->getObject(), nullptr);
}

// Writing the property only requests a change: getCacheState() keeps its old value until
// updateDrawCommandCache() takes the request over.
TEST_F(UnitManagerTest, CacheSwitchFollowsTheEnableProperty) {
    add(0, 1);
    VxPropertyList list;
    mUnits.registerProperties(&list);
    EXPECT_TRUE(mUnits.getCacheState());
    list.findByName("Draw Command Cache Enable")->setU8(0);
    EXPECT_TRUE(mUnits.getCacheState());  // until the renderer's once-a-frame call
    mUnits.updateDrawCommandCache();
    EXPECT_FALSE(mUnits.getCacheState());
    mUnits.setCacheSwitch(true);
    mUnits.updateDrawCommandCache();
    EXPECT_TRUE(mUnits.getCacheState());
    // Plain units keep no cache: nothing to clear.
    EXPECT_TRUE(list.findByName("Flush Draw Command Cache All Unit")->invoke());
}

TEST(UnitManagerNamesTest, NamesAndCounts) {
    // Both counts exceed the maximum and are cut to 64.
    sUnit units(100, 200);
    EXPECT_EQ(units.getLineCount(), 64u);
    EXPECT_EQ(units.getGroupCount(), 64u);
    EXPECT_EQ(sUnit::getInstance(), &units);
    EXPECT_STREQ(units.getLineName(0), "Line0");
    EXPECT_STREQ(units.getLineName(63), "Line63");
    EXPECT_STREQ(units.getLineName(64), "Undefined");
    // Covers both sides of the borders: group 15 is the last with a System name, 16 the first
    // plain one and 63 the last. Past the end the name is \"undefined\" in lower case, while lines
    // use \"Undefined\".
    const std::pair<u32, const char*> groups[] = {{0, "SystemFilter"}, {4, "SystemEffect"},   {5, "SystemBaseModel"},
                                                  {6, "SystemGroup6"}, {15, "SystemGroup15"}, {16, "Group16"},
                                                  {63, "Group63"},     {64, "undefined"},     {1000, "undefined"}};
    for (const auto& g : groups) EXPECT_STREQ(units.getGroupName(g.first), g.second);
    EXPECT_STREQ(units.getGroup(5)->mName, "SystemBaseModel");
}

// A derived manager's own line and group names reach the lines and groups
// once it is whole; before, they carry the base class's names.
TEST(UnitManagerNamesTest, DerivedManagersNamesReachTheLinesAndGroups) {
    struct NamedUnits : sUnit {
        NamedUnits() : sUnit(4, 8) {}
        const char* getLineName(u32 line) override { return line == 2 ? "Effects" : sUnit::getLineName(line); }
        const char* getGroupName(u32 group) override { return group == 7 ? "Coins" : sUnit::getGroupName(group); }
    };
    // While the base constructor runs, virtual calls reach sUnit's own versions, so direct
    // construction leaves \"Line2\" until initNames() is called on the complete object.
    NamedUnits plain;
    EXPECT_STREQ(plain.getLine(2)->mName, "Line2");
    plain.initNames();
    EXPECT_STREQ(plain.getLine(2)->mName, "Effects");

    std::unique_ptr<NamedUnits> units = sUnit::create<NamedUnits>();
    EXPECT_STREQ(units->getLine(1)->mName, "Line1");
    EXPECT_STREQ(units->getLine(2)->mName, "Effects");
    EXPECT_STREQ(units->getGroup(6)->mName, "SystemGroup6");
    EXPECT_STREQ(units->getGroup(7)->mName, "Coins");
    VxPropertyList list;
    units->getLine(2)->registerProperties(&list);
    EXPECT_STREQ(list.findByName("mName")->getString(), "Effects");
}

// Builds the manager through its type object, without arguments, and checks that destroying it
// also clears the global instance.
TEST(UnitManagerNamesTest, DefaultManagerHas32LinesAnd64Groups) {
    std::unique_ptr<VxObject> object(sUnit::DTI.newInstance());
    ASSERT_NE(object, nullptr);
    auto* units = static_cast<sUnit*>(object.get());
    EXPECT_EQ(units->getLineCount(), 32u);
    EXPECT_EQ(units->getGroupCount(), 64u);
    object.reset();
    EXPECT_EQ(sUnit::getInstance(), nullptr);
}

// Forking hands the context's view, sort and mode settings to the first n recorders but not its
// commands. Joining appends their commands recorder by recorder, whatever order they were recorded
// in.
TEST(DrawRecorderTest, ForkCopiesTheStateAndJoinAppendsInRecorderOrder) {
    cDraw context;
    context.mView = 5;
    context.mSortWord = 0x40;
    context.mDrawModeAny = 0x3;
    context.mDrawModeMask = 0x4;
    context.mDrawModeValue = 0x4;
    context.mViewKey = 77;
    // Height 720 in the upper 16 bits, width 1280 in the lower.
    context.mTargetSize = (720u << 16) | 1280u;
    context.record(100);
    cDraw recorders[3];
    // Lies past the n of 2 used below, so neither fork nor join may touch its command.
    recorders[2].record(999);
    cDraw::fork(context, recorders, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(recorders[i].mView, 5);
        EXPECT_EQ(recorders[i].mSortWord, 0x40u);
        EXPECT_EQ(recorders[i].mDrawModeAny, 0x3);
        EXPECT_EQ(recorders[i].mDrawModeMask, 0x4);
        EXPECT_EQ(recorders[i].mDrawModeValue, 0x4);
        EXPECT_EQ(recorders[i].mViewKey, 77u);
        EXPECT_EQ(recorders[i].mTargetSize, (720u << 16) | 1280u);
        EXPECT_TRUE(recorders[i].getCommands().empty());
    }
    // The recording alternates between the two recorders, yet the join gives 1, 2 from the first
    // and then 3, 4 from the second, behind the 100 the context already held.
    recorders[1].record(3);
    recorders[0].record(1);
    recorders[1].record(4);
    recorders[0].record(2);
    cDraw::join(context, recorders, 2);
    EXPECT_EQ(context.getCommands(), (std::vector<u32>{100, 1, 2, 3, 4}));
    EXPECT_TRUE(recorders[0].getCommands().empty());
    EXPECT_EQ(recorders[2].getCommands(), std::vector<u32>{999});  // beyond n: untouched
}
