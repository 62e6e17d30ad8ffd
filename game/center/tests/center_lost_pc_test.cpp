// A satellite PC lost while the center's game runs: the center's link and
// game control with three PCs whose stations answer through station blocks.
// The round goes on with the PCs present once the link reports the loss, and
// the PC that comes back takes part again from the next game on.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/center/control/cQelGameControlCenter.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/center/system/cQelNetwork2Center.h"
#include "game/center/system/sQelErrorSystem.h"
#include "game/center/tests/CenterGameHarness.h"
#include "game/common/QelLinkCodec.h"
#include "testing/LinkTestSupport.h"
#include "testing/WidgetLayout.h"

using namespace center_game_test;
using linktest::Sent;

namespace {

class Center : public cQelNetwork2Center {
public:
    using cQelNetwork2Center::cQelNetwork2Center;
    bool sendTo(u32 target, u32 tag, const u8* data, u32 size) override {
        sent.push_back({static_cast<s32>(target), tag, std::vector<u8>(data, data + size)});
        return true;
    }
    size_t countOf(u32 tag, s32 target) const {
        size_t n = 0;
        for (const Sent& s : sent) n += s.tag == tag && s.target == target;
        return n;
    }
    std::vector<Sent> sent;
};

struct LostPcFixture : ::testing::Test {
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    widget_test::Resources resources;
    linktest::HandSession net{0, 0};
    sQelErrorSystem errors;
    alignas(8) u8 center[cQelDataCenter::kCenterDataSize] = {};
    u8 common[44] = {};
    u8 blocks[6 * 152] = {};
    u8 words[6 * 8] = {};
    cQelDataCenter data{center, common, blocks, words};
    Center link{common, blocks, words};
    ScriptedDevices devices;
    cQelGameControlCenter control{nullptr, &data};

    // Each PC's two stations as its satellite keeps them: they answer the
    // command the center gave (the same code up to 0x0B, the code minus 1
    // from 0x0C on), count the balls they are told to play and send their
    // blocks while the PC is up and not hung.
    u8 own[6][152] = {};
    u8 last[6] = {};
    bool up[4] = {false, true, true, true};  // by PC number
    bool answering[4] = {false, true, true, true};
    // A station of a PC started again settles first: it answers 2 with no
    // ball counted until the center starts its next game.
    bool settling[6] = {};

    void SetUp() override {
        widget_test::LayoutDesc desc;
        desc.mParts = {"insanm"};
        resources.put(cQelGameControlCenter::kCoverLayout, desc);
        resources.put(cQelGameControlCenter::kTitleLogoLayout, desc);
        cQelGameControlCenter::setRouletteFactory(makeBareRoulette);
        reinterpret_cast<cQelCenterRecord*>(center)->mSettingsCopy.mTodayBetTime = 3;  // today's bet time
        for (u32 s = 0; s < 6; ++s) {
            own[s][0] = static_cast<u8>(s);
            own[s][4] = 1;  // in service
            std::memcpy(blocks + 152 * s, own[s], 152);
        }
        link.setDataCenter(&data);
        link.setSessionKey(0, 278, "C1.00", "C2.00", 0);
        link.reset();
        for (u32 s = 0; s < 6; ++s) words[8 * s] = static_cast<u8>(s);
        link.markOwnEntry();
        for (u8 pc = 1; pc <= 3; ++pc) join(pc);
        link.pollMembers();
        link.assignIds();
        link.loadRecords(center);
        link.startCycle();
        link.readMemberVersions();
        control.init();
    }
    void TearDown() override {
        control.end();
        cQelGameControlCenter::setRouletteFactory(nullptr);
    }
    // PC n is member n.
    void join(u8 pc) {
        u8 key[24];
        linktest::makeKey(key, pc, 278, 0);
        net.addMember(pc, key);
    }
    void lose(u8 pc) {
        up[pc] = false;
        link.onMemberLeft(pc);
        net.removeMember(pc);
    }
    void frame() {
        for (u8 pc = 1; pc <= 3; ++pc) {
            if (!up[pc] || !answering[pc]) continue;
            for (u32 s = 2u * (pc - 1u); s < 2u * pc; ++s) {
                const u8 c = common[2 + s];
                settling[s] = settling[s] && c != 0x01;
                if (settling[s]) {
                    own[s][2] = 2;
                    own[s][3] = 0;
                    last[s] = c;
                    link.onStationBlock(pc, own[s], 152);
                    continue;
                }
                if (c == 0x01) own[s][3] = 0;
                if (c == 0x0B && last[s] != 0x0B) ++own[s][3];
                last[s] = c;
                own[s][2] = c <= 0x0B ? c : static_cast<u8>(c - 1);
                link.onStationBlock(pc, own[s], 152);
            }
        }
        link.runCycle();
        control.update();
    }
    template <class Pred>
    bool runUntil(Pred pred, int limit = 200000) {
        for (int f = 0; f < limit; ++f) {
            if (pred()) return true;
            frame();
        }
        return pred();
    }
    u8 gameCounter() const { return common[33]; }
};

TEST_F(LostPcFixture, TheRoundGoesOnWithoutALostPcAndItsStationsRejoinAtTheNextGame) {
    control.allowStart();
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Normal; }));
    const u8 round = gameCounter();

    // PC 3 hangs in the middle of the game: the wait for every station's
    // answer to the next command holds.
    ASSERT_TRUE(runUntil([&] { return common[2] == 0x0B; }));
    answering[3] = false;
    ASSERT_TRUE(runUntil([&] { return common[2] != 0x0B; }));
    const u8 held = common[2];
    for (int f = 0; f < 600; ++f) frame();
    EXPECT_EQ(common[2], held);
    EXPECT_EQ(control.mState, cQelGameControlCenter::State::Normal);

    // The link reports it lost: the center answers for its stations, which
    // are out of service now, and the game runs to its end.
    lose(3);
    EXPECT_EQ(errors.getLastNetworkError(), 58u);
    EXPECT_FALSE(link.hasFailed());
    EXPECT_TRUE(link.isAnsweredFor(4));
    EXPECT_TRUE(link.isAnsweredFor(5));
    EXPECT_FALSE(link.isAnsweredFor(0));
    EXPECT_TRUE(data.isStationBusy(4));
    EXPECT_TRUE(data.isStationBusy(5));
    ASSERT_TRUE(runUntil([&] { return gameCounter() != round; }));
    const u8 second = gameCounter();
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Normal && common[2] == 0x0B; }));

    // PC 3 comes back: it gets its settings at once, its blocks are taken
    // again, but the link goes on answering for it through this game.
    link.sent.clear();
    up[3] = true;
    answering[3] = true;
    join(3);
    frame();  // taken back at the end of the frame
    frame();
    EXPECT_EQ(link.countOf(cQelNetwork2::TAG_SETTINGS, 3), 1u);
    EXPECT_EQ(link.countOf(cQelNetwork2::TAG_SYSTEM, static_cast<s32>(cQelNetwork2::TARGET_OTHERS)), 1u);
    EXPECT_TRUE(link.isAnsweredFor(4));
    EXPECT_FALSE(data.isStationBusy(4));  // its own block again
    answering[3] = false;
    ASSERT_TRUE(runUntil([&] { return gameCounter() != second; }));

    // From the next game on its stations answer for themselves: the start
    // waits for them.
    frame();
    EXPECT_FALSE(link.isAnsweredFor(4));
    EXPECT_FALSE(link.isAnsweredFor(5));
    for (int f = 0; f < 600; ++f) frame();
    const u8 starting = common[2];
    EXPECT_EQ(starting, 0x01);
    EXPECT_NE(blocks[152 * 4 + 2], 0x01);
    answering[3] = true;
    ASSERT_TRUE(runUntil([&] { return common[2] != starting; }));
    EXPECT_EQ(blocks[152 * 4 + 2], blocks[152 * 0 + 2]);
}

// A satellite PC that dies while the stations clear a ball, past the
// second, and starts again: its stations have no ball count of their own,
// neither while the link answers for the lost PC nor once it is back and
// its stations settle, waiting for the next game. The balls go on, the game
// ends, and the next game waits for their own answers.
TEST_F(LostPcFixture, APcStartedAgainInTheMiddleOfAGameLetsItsBallsGoOnToTheEnd) {
    control.allowStart();
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Normal; }));
    const u8 round = gameCounter();
    ASSERT_TRUE(runUntil([&] { return common[2] == 0x0E && common[12] >= 2; }));
    const u8 balls = common[12];

    lose(3);
    ASSERT_TRUE(runUntil([&] { return common[2] == 0x0B; }, 20000)) << "the next ball waits";
    EXPECT_EQ(common[12], balls);

    up[3] = true;
    settling[4] = settling[5] = true;
    join(3);
    ASSERT_TRUE(runUntil([&] { return gameCounter() != round; })) << "the game stands at ball " << int(common[12]);

    // From the next game on they answer for themselves.
    const u8 next = gameCounter();
    ASSERT_TRUE(runUntil([&] { return gameCounter() != next || (common[2] != 0x01 && common[2] != 0x02); }));
    EXPECT_FALSE(settling[4]);
    EXPECT_FALSE(link.isAnsweredFor(4));
    EXPECT_EQ(blocks[152 * 4 + 2], blocks[152 * 0 + 2]);
}

// A PC back in the session is disconnected no more: its row leaves the
// center's errors, which every station shows, while another PC still away
// keeps its own; lost again, even before its first game, it is raised anew.
TEST_F(LostPcFixture, APcBackTakesItsDisconnectErrorAwayAndALaterLossRaisesItAgain) {
    lose(3);
    lose(2);
    ASSERT_TRUE(errors.holdsError(57));
    ASSERT_TRUE(errors.holdsError(58));
    up[2] = true;
    join(2);
    frame();
    EXPECT_FALSE(errors.holdsError(57));
    EXPECT_TRUE(errors.holdsError(58));
    lose(2);
    EXPECT_TRUE(errors.holdsError(57));
    EXPECT_EQ(errors.getLastNetworkError(), 57u);
}

TEST_F(LostPcFixture, AMemberThatIsNoLostPcIsNotTakenInAndALostPcLeavesOnlyOnce) {
    lose(2);
    EXPECT_EQ(errors.getLastNetworkError(), 57u);
    // A leave of the same place again raises nothing new and changes nothing.
    errors.raiseError(56);
    link.onMemberLeft(2);
    EXPECT_EQ(errors.getLastNetworkError(), 56u);
    // A member claiming PC 1, which is present, takes no place.
    u8 key[24];
    linktest::makeKey(key, 1, 278, 0);
    net.addMember(2, key);
    link.sent.clear();
    link.runCycle();
    EXPECT_EQ(link.countOf(cQelNetwork2::TAG_SETTINGS, 2), 0u);
    EXPECT_TRUE(link.isAnsweredFor(2));
    std::vector<u8> block(152, 0);
    block[0] = 0;
    const u32 dropped = link.getDropped();
    link.onStationBlock(2, block.data(), 152);
    EXPECT_EQ(link.getDropped(), dropped + 1);
}

}  // namespace

namespace {

TEST(CenterLostPc, APcBackOnAnotherMemberPlaceTakesItsOwnEntryThere) {
    linktest::HandSession net{0, 0};
    sQelErrorSystem errors;
    std::vector<u8> centerData(cQelDataCenter::kCenterDataSize, 0), common(44, 0), blocks(6 * 152, 0), words(6 * 8, 0);
    cQelDataCenter data(centerData.data(), common.data(), blocks.data(), words.data());
    Center link(common.data(), blocks.data(), words.data());
    link.setDataCenter(&data);
    link.reset();
    link.markOwnEntry();
    u8 key[24];
    for (u8 pc = 1; pc <= 2; ++pc) {
        linktest::makeKey(key, pc, 278, 0);
        net.addMember(pc, key);
    }
    // Member 3 never comes: PC 3 is a place the center answers for.
    link.mFrameCounter = cQelNetwork2Center::kTimeoutFrames;
    link.pollMembers();
    link.assignIds();
    ASSERT_EQ(link.getEntry(3).centerAnswers, 1);
    ASSERT_EQ(link.getEntry(3).pcNumber, 3);
    link.readMemberVersions();

    link.onMemberLeft(2);
    net.removeMember(2);
    EXPECT_TRUE(link.isAnsweredFor(2));
    // PC 2 joins again on member 3.
    linktest::makeKey(key, 2, 278, 0x20);
    net.addMember(3, key);
    link.runCycle();
    EXPECT_EQ(link.getEntry(3).pcNumber, 2);
    EXPECT_EQ(link.getEntry(3).centerAnswers, 0);
    EXPECT_EQ(link.getEntry(3).presence, 0x20);
    EXPECT_EQ(link.getEntry(2).pcNumber, 3);
    EXPECT_EQ(link.getEntry(2).centerAnswers, 1);
    EXPECT_EQ(link.countOf(cQelNetwork2::TAG_SETTINGS, 3), 1u);
    // Its blocks are taken on the new place; the link answers for both PCs
    // until a game starts, then only for PC 3.
    std::vector<u8> block(152, 0);
    block[0] = 3;
    block[2] = 0x55;
    const u32 dropped = link.getDropped();
    link.onStationBlock(3, block.data(), 152);
    EXPECT_EQ(link.getDropped(), dropped);
    EXPECT_TRUE(link.isAnsweredFor(3));
    data.startGameAll(0);
    link.runCycle();
    EXPECT_FALSE(link.isAnsweredFor(3));
    EXPECT_TRUE(link.isAnsweredFor(4));
    EXPECT_EQ(blocks[152 * 3 + 2], 0);  // the link's answer is gone
    EXPECT_EQ(blocks[152 * 4 + 2], 0x01);
}

}  // namespace

namespace center_late_pc_test {

// A PC that never came before the center went on without it joins late: it
// is taken in on its place as a lost PC comes back, whichever number the
// link answered for.
TEST(CenterLatePc, APcThatJoinsAfterTheTimeOutIsTakenInAndAnswersFromTheNextGame) {
    for (u8 late : {u8{1}, u8{3}}) {
        SCOPED_TRACE(static_cast<int>(late));
        linktest::HandSession net{0, 0};
        sQelErrorSystem errors;
        std::vector<u8> centerData(cQelDataCenter::kCenterDataSize, 0), common(44, 0), blocks(6 * 152, 0),
            words(6 * 8, 0);
        cQelDataCenter data(centerData.data(), common.data(), blocks.data(), words.data());
        Center link(common.data(), blocks.data(), words.data());
        link.setDataCenter(&data);
        link.reset();
        link.markOwnEntry();
        u8 key[24];
        s32 member = 1;
        for (u8 pc = 1; pc <= 3; ++pc) {
            if (pc == late) continue;
            linktest::makeKey(key, pc, 278, 0);
            net.addMember(member++, key);
        }
        link.mFrameCounter = cQelNetwork2Center::kTimeoutFrames;
        link.pollMembers();
        link.assignIds();
        ASSERT_EQ(link.getEntry(3).centerAnswers, 1);
        ASSERT_EQ(link.getEntry(3).pcNumber, late);
        link.readMemberVersions();
        const u32 first = 2u * (late - 1u);
        link.runCycle();
        EXPECT_TRUE(link.isAnsweredFor(first));

        // It joins on the free member place: settings and clock at once.
        link.sent.clear();
        linktest::makeKey(key, late, 278, 0x10);
        net.addMember(3, key);
        link.runCycle();
        EXPECT_EQ(link.getEntry(3).centerAnswers, 0);
        EXPECT_EQ(link.getEntry(3).pcNumber, late);
        EXPECT_EQ(link.getEntry(3).presence, 0x10);
        EXPECT_EQ(link.countOf(cQelNetwork2::TAG_SETTINGS, 3), 1u);
        EXPECT_EQ(link.countOf(cQelNetwork2::TAG_SYSTEM, static_cast<s32>(cQelNetwork2::TARGET_OTHERS)), 1u);
        // Its blocks are taken; the link answers for it through this game.
        std::vector<u8> block(152, 0);
        block[0] = static_cast<u8>(first);
        const u32 dropped = link.getDropped();
        link.onStationBlock(3, block.data(), 152);
        EXPECT_EQ(link.getDropped(), dropped);
        EXPECT_EQ(link.getEntry(3).blockSeen, 1);
        EXPECT_TRUE(link.isAnsweredFor(first));
        data.startGameAll(0);
        link.runCycle();
        EXPECT_FALSE(link.isAnsweredFor(first));
        EXPECT_FALSE(link.isAnsweredFor(first + 1));
        // Taken in once: the next cycle sends it nothing again.
        link.sent.clear();
        link.runCycle();
        EXPECT_EQ(link.countOf(cQelNetwork2::TAG_SETTINGS, 3), 0u);
        // Leaving now is the loss of a PC of the game.
        link.onMemberLeft(3);
        EXPECT_EQ(errors.getLastNetworkError(), 55u + late);
    }
}

}  // namespace center_late_pc_test
