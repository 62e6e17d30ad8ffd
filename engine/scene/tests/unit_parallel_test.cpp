#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "probe_unit.h"

namespace {

// A main system with eight job threads whatever this machine has.
class ParallelUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        mMain.mCPULogicalProcessorNum = 8;
        useThreads(8);
    }
    void useThreads(u32 n) {
        mMain.setJobThreadNum(n);
        mMain.waitFrame();
        ASSERT_EQ(mMain.getFrameJobThreadNum(), n);
    }
    static void frame(sUnit& units) {
        getUnitLinkList().refreshAll();
        units.update();
        units.updatePassC();
        units.updatePassB();
    }

    sMain mMain;
};

// What a mover looks like after the frames.
struct MoverState {
    u32 id;
    u32 state;
    u32 passC;
    f32 trail;
    VxVector4 pos;
    VxVector4 quat;
    VxMatrix world;
    bool hasParent;
};

}  // namespace

TEST_F(ParallelUnitTest, ParallelLineGivesExactlyTheSerialResult) {
    constexpr u32 kParents = 200;
    constexpr u32 kMovers = 4000;
    const f32 steps[] = {1.0f, 0.5f, 2.0f, 1.25f, 1.0f, 3.0f, 0.75f, 1.0f};

    auto run = [&](bool parallel) {
        sUnit units(4, 32);
        units.getLine(0)->setParallel(false);
        units.getLine(1)->setParallel(parallel);
        units.getLine(1)->mDeltaTime = 0.5f;
        std::vector<MoverUnit*> parents;
        for (u32 i = 0; i < kParents; ++i) {
            auto* p = new MoverUnit(100000 + i);
            units.addUnit(0, p, 0);
            parents.push_back(p);
        }
        std::vector<MoverUnit*> movers;
        for (u32 i = 0; i < kMovers; ++i) {
            auto* m = new MoverUnit(i);
            m->mParentFlags = static_cast<u16>(i % 4);
            if (i % 3 == 0) m->setParent(parents[i % kParents], -1);
            units.addUnit(1, m, 0);
            movers.push_back(m);
        }
        for (u32 f = 0; f < sizeof steps / sizeof steps[0]; ++f) {
            mMain.mDeltaTime = steps[f];
            if (f == 2) {
                for (u32 i = 0; i < kParents; i += 7) parents[i]->kill();
                for (u32 i = 0; i < kMovers; i += 11) movers[i]->kill();
            }
            frame(units);
        }
        std::vector<MoverState> out;
        for (cUnit* u = units.getLine(1)->getTop(); u; u = u->getNext()) {
            auto* m = static_cast<MoverUnit*>(u);
            out.push_back({m->mId, m->getState(), m->mPassC, m->mTrail, m->mPos, m->mQuat, *m->getWorldMatrix(0),
                           m->getParent() != nullptr});
        }
        return out;
    };

    MoverUnit::sParallelMoves = 0;
    const std::vector<MoverState> serial = run(false);
    EXPECT_EQ(MoverUnit::sParallelMoves.load(), 0u);
    const std::vector<MoverState> parallel = run(true);
    EXPECT_GT(MoverUnit::sParallelMoves.load(), 0u);

    ASSERT_EQ(serial.size(), parallel.size());
    ASSERT_LT(serial.size(), kMovers);  // some were killed and deleted
    ASSERT_GT(serial.size(), kMovers / 2);
    u32 detached = 0;
    for (size_t i = 0; i < serial.size(); ++i) {
        const MoverState& a = serial[i];
        const MoverState& b = parallel[i];
        ASSERT_EQ(a.id, b.id);
        EXPECT_EQ(a.state, b.state) << a.id;
        EXPECT_EQ(a.passC, b.passC) << a.id;
        EXPECT_EQ(a.hasParent, b.hasParent) << a.id;
        EXPECT_EQ(std::memcmp(&a.trail, &b.trail, sizeof a.trail), 0) << a.id;
        EXPECT_EQ(std::memcmp(&a.pos, &b.pos, sizeof a.pos), 0) << a.id;
        EXPECT_EQ(std::memcmp(&a.quat, &b.quat, sizeof a.quat), 0) << a.id;
        EXPECT_EQ(std::memcmp(&a.world, &b.world, sizeof a.world), 0) << a.id;
        detached += a.id % 3 == 0 && !a.hasParent;
    }
    EXPECT_GT(detached, 0u);  // children of the killed parents let go of them
}

TEST_F(ParallelUnitTest, ParallelMovesAddAndKillUnitsUnderTheLock) {
    sUnit units(4, 32);
    constexpr int kCount = 2000;
    std::vector<ProbeUnit*> spawners;
    for (int i = 0; i < kCount; ++i) {
        auto* s = new ProbeUnit(i, nullptr);
        s->mOnMove = [&units](ProbeUnit* self) {
            auto* child = new ProbeUnit(self->mId + 10000, nullptr);
            units.addUnit(2, child, 1ull << 20);
            self->kill();
        };
        units.addUnit(1, s, 0);
    }
    frame(units);
    sUnit::MoveLine* line = units.getLine(2);
    EXPECT_EQ(line->getUnitNum(), static_cast<u32>(kCount));
    EXPECT_EQ(units.getGroupUnits(20)->getLength(), static_cast<u32>(kCount));
    u32 backwards = 0;
    for (cUnit* u = line->getBottom(); u; u = u->getPrev()) ++backwards;
    EXPECT_EQ(backwards, static_cast<u32>(kCount));
    frame(units);
    frame(units);
    EXPECT_EQ(units.getLine(1)->getTop(), nullptr);  // the spawners are gone
}

TEST_F(ParallelUnitTest, ParallelDrawPassDrawsEachUnitOnceIntoItsThreadsRecorder) {
    sUnit units(4, 32);
    std::vector<ProbeUnit*> all;
    for (int i = 0; i < 3000; ++i) {
        auto* u = new ProbeUnit(i, nullptr);
        u->mDrawMode = 1;
        if (i % 10 == 0) u->setDrawView(0x2);  // not in view 0
        units.addUnit(static_cast<u32>(i % 3), u, 0);
        all.push_back(u);
    }
    units.update();
    useThreads(4);
    cDraw context;
    context.record(0xFFFFFFFFu);
    units.draw(&context);

    const std::vector<u32>& words = context.getCommands();
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.front(), 0xFFFFFFFFu);  // the recorders are appended after what the context had
    std::multiset<u32> drawn(words.begin() + 1, words.end());
    EXPECT_EQ(drawn.size(), 2700u);
    for (ProbeUnit* u : all) {
        const bool visible = u->mId % 10 != 0;
        EXPECT_EQ(drawn.count(static_cast<u32>(u->mId)), visible ? 1u : 0u) << u->mId;
        EXPECT_EQ(u->mDraws.load(), visible ? 1 : 0);
        if (visible) {
            ASSERT_GE(u->mDrawThread, 0);
            ASSERT_LT(u->mDrawThread, 4);
            EXPECT_EQ(u->mpDrawnInto, units.getRecorder(static_cast<u32>(u->mDrawThread)));
        }
    }

    // One job thread: the calling thread draws in line and list order.
    useThreads(1);
    cDraw serial;
    units.draw(&serial);
    std::vector<u32> expected;
    for (u32 line = 0; line < 3; ++line)
        for (cUnit* u = units.getLine(line)->getTop(); u; u = u->getNext())
            if (static_cast<ProbeUnit*>(u)->mId % 10 != 0)
                expected.push_back(static_cast<u32>(static_cast<ProbeUnit*>(u)->mId));
    EXPECT_EQ(serial.getCommands(), expected);

    // Called from inside a parallel run: drawn in order into the given context.
    useThreads(4);
    setParallelSection(true);
    cDraw inside;
    units.draw(&inside);
    setParallelSection(false);
    EXPECT_EQ(inside.getCommands(), expected);
}

TEST_F(ParallelUnitTest, PausedMainSystemHoldsEveryPassUntilASingleStep) {
    sUnit units(2, 32);
    std::vector<UnitCall> log;
    auto* u = new ProbeUnit(1, &log);
    units.getLine(0)->setParallel(false);
    units.addUnit(0, u, 0);
    mMain.mPause = true;
    mMain.waitFrame();
    frame(units);
    EXPECT_EQ(u->getState(), cUnit::STATE_NEW);
    EXPECT_TRUE(log.empty());
    mMain.skipFrame();
    mMain.waitFrame();
    frame(units);
    EXPECT_EQ(log, (std::vector<UnitCall>{{1, 'S'}, {1, 'M'}, {1, 'C'}, {1, 'B'}}));
    mMain.waitFrame();
    frame(units);
    EXPECT_EQ(log.size(), 4u);
    mMain.mPause = false;
}

TEST_F(ParallelUnitTest, TheFramePacingClearsLinksToUnitsNoLongerAlive) {
    sUnit units(1, 32);
    std::vector<UnitCall> log;
    auto* u = new ProbeUnit(1, &log);
    units.addUnit(0, u, 0);
    UnitLink link;
    link = u;
    mMain.waitFrame();
    EXPECT_EQ(link.get(), u);
    u->kill();
    mMain.waitFrame();
    EXPECT_EQ(link.get(), nullptr);
}

namespace {

// Keeps the calls it gets, with the time step each saw, in its own entry of
// a table that outlives it; notes a startup or middle pass run inside a
// parallel batch.
class HistoryUnit : public cUnit {
public:
    struct Entry {
        std::string calls;
        std::vector<f32> steps;
    };
    HistoryUnit(u32 id, std::vector<Entry>* table) : mId(id), mpTable(table) {}
    ~HistoryUnit() override { (*mpTable)[mId].calls += 'X'; }

    void startup() override { note('S', true); }
    void move() override { note('M', false); }
    void movePassC() override { note('C', true); }
    void movePassB() override { note('B', false); }

    static inline std::atomic<u32> sOffFrameThread{0};
    static inline std::atomic<u32> sParallelCalls{0};

private:
    void note(char op, bool frameThreadOnly) {
        if (isParallelSection()) (frameThreadOnly ? sOffFrameThread : sParallelCalls).fetch_add(1);
        Entry& e = (*mpTable)[mId];
        e.calls += op;
        e.steps.push_back(mDeltaTime);
    }
    u32 mId;
    std::vector<Entry>* mpTable;
};

}  // namespace

// Between and around the passes the line gains, loses, kills and switches
// off units; a parallel line must give every unit the calls and time steps
// a serial line gives it.
TEST_F(ParallelUnitTest, ParallelLineFollowsEveryChangeBetweenPassesAsASerialLineDoes) {
    constexpr u32 kUnits = 3000;
    constexpr u32 kMax = kUnits + 200;
    constexpr u64 kLateGroup = 1ull << 20;
    constexpr u64 kHeldGroup = 1ull << 21;

    auto run = [&](bool parallel) {
        std::vector<HistoryUnit::Entry> table(kMax);
        sUnit units(2, 32);
        units.getLine(0)->setParallel(parallel);
        std::vector<HistoryUnit*> all;
        u32 next = 0;
        auto add = [&](u64 groups) {
            auto* u = new HistoryUnit(next++, &table);
            units.addUnit(0, u, groups);
            all.push_back(u);
        };
        for (u32 i = 0; i < kUnits; ++i) add(i % 10 == 3 ? kHeldGroup : 0);
        mMain.mDeltaTime = 1.0f;

        frame(units);  // all start; the middle pass lists the line
        for (u32 i = 0; i < kUnits; i += 17) all[i]->kill();
        frame(units);  // the killed ones die
        // Units that join while their group is off stay new through the
        // middle pass; their group comes on before the last pass.
        units.update();
        units.setGroupEnable(20, false);
        for (u32 i = 0; i < 50; ++i) add(kLateGroup);
        units.updatePassC();
        units.setGroupEnable(20, true);
        units.updatePassB();
        // Units that join between the middle and the last pass.
        units.update();
        units.updatePassC();
        for (u32 i = 0; i < 30; ++i) add(0);
        units.updatePassB();
        // Units taken off and deleted between frames.
        for (u32 i = 1; i < kUnits; i += 97) {
            if (table[i].calls.find('X') == std::string::npos && all[i]->getState() == cUnit::STATE_ACTIVE)
                delete all[i];
        }
        frame(units);
        // A new time step, and a group held for one frame; a unit of that
        // group moves to a group that moves between the middle and the
        // last pass.
        mMain.mDeltaTime = 0.5f;
        units.setGroupEnable(21, false);
        add(kHeldGroup);
        HistoryUnit* regrouped = all.back();
        units.update();
        units.updatePassC();
        units.setUnitGroups(regrouped, kLateGroup);
        units.updatePassB();
        units.setGroupEnable(21, true);
        mMain.mDeltaTime = 2.0f;
        frame(units);
        frame(units);
        units.deleteAllUnits();
        return table;
    };

    HistoryUnit::sOffFrameThread = 0;
    HistoryUnit::sParallelCalls = 0;
    const std::vector<HistoryUnit::Entry> serial = run(false);
    EXPECT_EQ(HistoryUnit::sParallelCalls.load(), 0u);
    const std::vector<HistoryUnit::Entry> parallel = run(true);
    EXPECT_GT(HistoryUnit::sParallelCalls.load(), 0u);
    EXPECT_EQ(HistoryUnit::sOffFrameThread.load(), 0u);  // startup and the middle pass stay on the frame thread

    u32 late = 0;
    for (u32 id = 0; id < kMax; ++id) {
        ASSERT_EQ(serial[id].calls, parallel[id].calls) << id;
        ASSERT_EQ(serial[id].steps, parallel[id].steps) << id;
        late += serial[id].calls.rfind("SMCB", 0) == 0 && id >= kUnits;
    }
    EXPECT_EQ(serial[0].calls, "SMCBX");  // killed after its first frame, deleted two move passes later
    EXPECT_EQ(late, 81u);  // every kind of late joiner got its whole first frame in the last pass
}

namespace {

// Kills its victim from its move or its last pass, in one chosen frame.
class KillerUnit : public cUnit {
public:
    void move() override {
        mMoves.fetch_add(1);
        if (mKillInMove && mpVictim) mpVictim->kill();
    }
    void movePassB() override {
        mPassB.fetch_add(1);
        if (mKillInPassB && mpVictim) mpVictim->kill();
    }
    cUnit* mpVictim = nullptr;
    bool mKillInMove = false;
    bool mKillInPassB = false;
    std::atomic<int> mMoves{0};
    std::atomic<int> mPassB{0};
};

}  // namespace

// On a parallel line the pass decides which units it calls before any of
// them runs: a unit that another unit's parallel call kills still gets its
// own call in that pass, however the jobs happen to interleave.
TEST_F(ParallelUnitTest, AUnitKilledDuringAParallelPassStillGetsItsCall) {
    constexpr u32 kPairs = 1500;
    for (bool inPassB : {false, true}) {
        sUnit units(1, 32);
        std::vector<KillerUnit*> all;
        for (u32 i = 0; i < 2 * kPairs; ++i) {
            all.push_back(new KillerUnit);
            units.addUnit(0, all.back(), 0);
        }
        for (u32 i = 0; i < kPairs; ++i) all[i]->mpVictim = all[(i * 7) % kPairs + kPairs];
        frame(units);  // started, and listed by the middle pass
        for (u32 i = 0; i < kPairs; ++i) (inPassB ? all[i]->mKillInPassB : all[i]->mKillInMove) = true;
        frame(units);
        for (KillerUnit* u : all) {
            EXPECT_EQ(u->mMoves.load(), 2) << inPassB;
            // Killed in the move pass: no last pass for the victims.
            EXPECT_EQ(u->mPassB.load(), inPassB || u->mpVictim ? 2 : 1) << inPassB;
        }
        for (u32 i = kPairs; i < 2 * kPairs; ++i) EXPECT_EQ(all[i]->getState(), cUnit::STATE_DYING);
    }
}

namespace {

// A history unit that, when armed, switches another unit's Move off from
// its middle pass (on the frame thread) or from its last pass (inside the
// parallel run).
class SwitchUnit : public HistoryUnit {
public:
    using HistoryUnit::HistoryUnit;
    void movePassC() override {
        HistoryUnit::movePassC();
        if (mpOffInC) mpOffInC->setMove(false);
    }
    void movePassB() override {
        HistoryUnit::movePassB();
        if (mpOffInB) mpOffInB->setMove(false);
    }
    cUnit* mpOffInC = nullptr;
    cUnit* mpOffInB = nullptr;
};

}  // namespace

// A parallel line reuses what its middle pass saw of every unit for the
// next passes. Each change that decides a unit's calls, made between the
// passes or from inside one, must still give every unit the calls and time
// steps a serial line gives it.
TEST_F(ParallelUnitTest, ChangesBetweenAndDuringPassesReachAParallelLineAsASerialOne) {
    constexpr u32 kUnits = 2500;
    constexpr u64 kSwitchedGroup = 1ull << 20;
    struct Case {
        const char* name;
        // What happens after the move pass, the middle pass and the last
        // pass of the second frame.
        void (*afterMove)(sUnit&, std::vector<SwitchUnit*>&);
        void (*afterMiddle)(sUnit&, std::vector<SwitchUnit*>&);
        void (*afterLast)(sUnit&, std::vector<SwitchUnit*>&);
    };
    using Units = std::vector<SwitchUnit*>;
    const Case cases[] = {
        {"Move off between the middle and the last pass", nullptr,
         [](sUnit&, Units& all) {
             for (u32 i = 0; i < kUnits; i += 5) all[i]->setMove(false);
         },
         [](sUnit&, Units& all) {
             for (u32 i = 0; i < kUnits; i += 10) all[i]->setMove(true);
         }},
        {"Move off between frames", nullptr, nullptr,
         [](sUnit&, Units& all) {
             for (u32 i = 0; i < kUnits; i += 7) all[i]->setMove(false);
         }},
        {"Move off from a middle pass, behind and ahead", nullptr, nullptr, nullptr},
        {"Move off from a parallel last pass", nullptr, nullptr, nullptr},
        {"a group switched off between the middle and the last pass", nullptr,
         [](sUnit& units, Units&) { units.setGroupEnable(20, false); },
         [](sUnit& units, Units&) { units.setGroupEnable(20, true); }},
        {"units join a switched-off group between the passes",
         [](sUnit& units, Units&) { units.setGroupEnable(21, false); },
         [](sUnit& units, Units& all) {
             for (u32 i = 1; i < kUnits; i += 9) units.addUnitToGroup(all[i], 21);
         },
         nullptr},
        {"kills between frames", nullptr, nullptr,
         [](sUnit&, Units& all) {
             for (u32 i = 2; i < kUnits; i += 13) all[i]->kill();
         }},
    };

    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        const Case& k = cases[c];
        auto run = [&](bool parallel) {
            std::vector<HistoryUnit::Entry> table(kUnits);
            sUnit units(1, 32);
            units.getLine(0)->setParallel(parallel);
            Units all;
            for (u32 i = 0; i < kUnits; ++i) {
                all.push_back(new SwitchUnit(i, &table));
                units.addUnit(0, all.back(), i % 4 == 0 ? kSwitchedGroup : 0);
            }
            if (c == 2) {
                for (u32 i = 10; i < kUnits; i += 11) all[i]->mpOffInC = all[i % 2 ? i - 3 : i + 3];
            }
            if (c == 3) {
                // Units the pass has already called on a serial line (a
                // parallel line calls every unit it found due).
                for (u32 i = 1000; i < kUnits; i += 3) all[i]->mpOffInB = all[i - 1000 + i % 7];
            }
            mMain.mDeltaTime = 1.0f;
            frame(units);  // all start; the middle pass lists the line
            mMain.mDeltaTime = 0.5f;
            units.update();
            if (k.afterMove) k.afterMove(units, all);
            units.updatePassC();
            if (k.afterMiddle) k.afterMiddle(units, all);
            units.updatePassB();
            if (k.afterLast) k.afterLast(units, all);
            for (SwitchUnit* u : all) u->mpOffInC = u->mpOffInB = nullptr;
            mMain.mDeltaTime = 2.0f;
            frame(units);
            mMain.mDeltaTime = 0.25f;
            frame(units);
            std::vector<f32> steps;
            for (cUnit* u = units.getLine(0)->getTop(); u; u = u->getNext()) steps.push_back(u->mDeltaTime);
            units.deleteAllUnits();
            return std::make_pair(table, steps);
        };
        const auto serial = run(false);
        const auto parallel = run(true);
        ASSERT_EQ(serial.second, parallel.second) << k.name;
        for (u32 id = 0; id < kUnits; ++id) {
            ASSERT_EQ(serial.first[id].calls, parallel.first[id].calls) << k.name << ", unit " << id;
            ASSERT_EQ(serial.first[id].steps, parallel.first[id].steps) << k.name << ", unit " << id;
        }
    }
}

namespace {

// A history unit that, armed for one middle pass, changes the line or
// other units from its movePassC.
class ActorUnit : public HistoryUnit {
public:
    using HistoryUnit::HistoryUnit;
    void movePassC() override {
        HistoryUnit::movePassC();
        if (mAct) {
            void (*act)(ActorUnit&) = mAct;
            mAct = nullptr;
            act(*this);
            ++sActs;
        }
    }
    static inline u32 sActs = 0;
    void (*mAct)(ActorUnit&) = nullptr;
    sUnit* mpUnits = nullptr;
    std::vector<Entry>* mpHistory = nullptr;
    cUnit* mpOther = nullptr;
    std::vector<ActorUnit*>* mpAll = nullptr;
    u32 mIndex = 0;
};

}  // namespace

// Once a parallel line has run unchanged for a frame, its middle pass knows
// which units it calls. Whatever the calls of that pass change (Move
// switches, kills, units deleted, taken off, added, groups switched off),
// every unit must get the calls and time steps a serial line gives it.
TEST_F(ParallelUnitTest, AMiddlePassThatKnowsItsUnitsFollowsWhatItsOwnCallsChange) {
    constexpr u32 kUnits = 2001;  // the last one moves
    constexpr u32 kMax = kUnits + 8;
    constexpr u64 kGroup = 1ull << 20;
    using Act = void (*)(ActorUnit&);
    struct Case {
        const char* name;
        u32 actor;  // the unit whose middle pass acts
        Act act;
    };
    const Case cases[] = {
        {"Move off ahead and behind", 500,
         [](ActorUnit& a) {
             (*a.mpAll)[a.mIndex + 5]->setMove(false);
             (*a.mpAll)[a.mIndex - 5]->setMove(false);
         }},
        {"Move on for a unit ahead that had it off", 500,
         [](ActorUnit& a) { (*a.mpAll)[a.mIndex + 3]->setMove(true); }},
        {"kills ahead and behind", 500,
         [](ActorUnit& a) {
             (*a.mpAll)[a.mIndex + 1]->kill();
             (*a.mpAll)[a.mIndex - 1]->kill();
         }},
        {"the next unit deleted", 500, [](ActorUnit& a) { delete a.getNext(); }},
        {"the next unit taken off and added again at the tail", 500,
         [](ActorUnit& a) {
             cUnit* next = a.getNext();
             a.mpUnits->unlinkUnit(next);
             a.mpUnits->addUnit(0, next, 0);
         }},
        {"a new unit added at the tail", 500,
         [](ActorUnit& a) { a.mpUnits->addUnit(0, new HistoryUnit(kUnits, a.mpHistory), 0); }},
        {"the last unit adds a unit", kUnits - 1,
         [](ActorUnit& a) { a.mpUnits->addUnit(0, new HistoryUnit(kUnits, a.mpHistory), 0); }},
        {"the last unit kills one behind", kUnits - 1, [](ActorUnit& a) { (*a.mpAll)[a.mIndex - 2]->kill(); }},
        {"a group switched off for the rest of the frame", 500,
         [](ActorUnit& a) { a.mpUnits->setGroupEnable(20, false); }},
    };

    for (const Case& k : cases) {
        auto run = [&](bool parallel) {
            std::vector<HistoryUnit::Entry> table(kMax);
            sUnit units(1, 32);
            units.getLine(0)->setParallel(parallel);
            std::vector<ActorUnit*> all;
            for (u32 i = 0; i < kUnits; ++i) {
                all.push_back(new ActorUnit(i, &table));
                all.back()->mpUnits = &units;
                all.back()->mpAll = &all;
                all.back()->mpHistory = &table;
                all.back()->mIndex = i;
                units.addUnit(0, all.back(), i % 3 == 0 ? kGroup : 0);
                if (i % 4 == 3) all.back()->setMove(false);
            }
            mMain.mDeltaTime = 1.0f;
            frame(units);  // all start; the middle pass lists the line
            mMain.mDeltaTime = 0.5f;
            frame(units);  // the passes follow what the middle pass saw
            all[k.actor]->mAct = k.act;
            for (f32 step : {2.0f, 0.25f, 1.0f}) {
                mMain.mDeltaTime = step;
                frame(units);
                units.setGroupEnable(20, true);
            }
            units.deleteAllUnits();
            return table;
        };
        ActorUnit::sActs = 0;
        const auto serial = run(false);
        const auto parallel = run(true);
        EXPECT_EQ(ActorUnit::sActs, 2u) << k.name;
        for (u32 id = 0; id < kMax; ++id) {
            ASSERT_EQ(serial[id].calls, parallel[id].calls) << k.name << ", unit " << id;
            ASSERT_EQ(serial[id].steps, parallel[id].steps) << k.name << ", unit " << id;
        }
    }
}
