// The center's game link in one process: members set by hand on the
// session, the numbering of the PCs, the answers for missing PCs, the
// exchange of blocks and words, and the messages it sends caught.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/center/state/cQelDataCenter.h"
#include "game/center/state/cQelDataCenterListener.h"
#include "game/center/system/cQelNetwork2Center.h"
#include "game/center/system/sQelErrorSystem.h"
#include "game/common/QelLinkCodec.h"
#include "testing/LinkTestSupport.h"

using linktest::Sent;
using namespace qelLink;

namespace {

class LinkedCenter : public cQelNetwork2Center {
public:
    using cQelNetwork2Center::cQelNetwork2Center;
    bool sendTo(u32 target, u32 tag, const u8* data, u32 size) override {
        sent.push_back({static_cast<s32>(target), tag, std::vector<u8>(data, data + size)});
        return true;
    }
    std::vector<Sent> ofTag(u32 tag) const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.tag == tag) out.push_back(s);
        return out;
    }
    std::vector<Sent> sent;
};

class CenterLinkTest : public ::testing::Test {
protected:
    CenterLinkTest()
        : centerData(cQelDataCenter::kCenterDataSize, 0), common(44, 0), blocks(6 * 152, 0), words(6 * 8, 0) {
        data = std::make_unique<cQelDataCenter>(centerData.data(), common.data(), blocks.data(), words.data());
        link = std::make_unique<LinkedCenter>(common.data(), blocks.data(), words.data());
        link->setDataCenter(data.get());
        link->setSessionKey(0, 278, "C1.00", "C2.00", 0);
        link->reset();
        for (u32 s = 0; s < 6; ++s) words[8 * s] = static_cast<u8>(s);
        link->markOwnEntry();
    }
    ~CenterLinkTest() override {
        link.reset();
        data.reset();
    }
    void join(s32 member, u8 pc, u8 presence = 0) {
        u8 key[24];
        linktest::makeKey(key, pc, 278, presence);
        net.addMember(member, key);
    }
    std::vector<u8> blockOf(u8 station) {
        std::vector<u8> b(152, 0);
        b[0] = station;
        return b;
    }

    linktest::HandSession net{0, 0};
    sQelErrorSystem errors;
    std::vector<u8> centerData, common, blocks, words;
    std::unique_ptr<cQelDataCenter> data;
    std::unique_ptr<LinkedCenter> link;
};

}  // namespace

TEST_F(CenterLinkTest, WithOnlyPcOneTheCenterAnswersForTheOtherStations) {
    join(1, 1);
    link->pollMembers();
    EXPECT_FALSE(link->mJoined);  // waits for the others
    link->mFrameCounter = 3600;
    link->pollMembers();
    EXPECT_TRUE(link->mJoined);
    link->assignIds();
    EXPECT_TRUE(link->isNumbered());
    EXPECT_EQ(link->getEntry(2).pcNumber, 2);
    EXPECT_EQ(link->getEntry(3).pcNumber, 3);
    EXPECT_TRUE(link->getEntry(2).centerAnswers);

    struct Case {
        u8 command;
        u8 answer;  // 0xEE: none
        bool ballsZero;
    };
    const Case cases[] = {{0x28, 0x27, false}, {3, 3, true},        {4, 4, true},        {5, 5, true},
                          {1, 1, false},       {12, 11, false},     {14, 13, false},     {11, 0xEE, false},
                          {15, 0xEE, false},   {0x10, 0x0F, false}, {0x4D, 0x4C, false}, {6, 6, false}};
    common[12] = 9;
    for (const Case& c : cases) {
        for (u32 s = 0; s < 6; ++s) {
            link->getStationBlock(s)[2] = 0xEE;
            link->getStationBlock(s)[3] = 0x55;
            common[2 + s] = c.command;
        }
        link->runCycle();
        for (u32 s = 2; s < 6; ++s) {
            EXPECT_EQ(link->getStationBlock(s)[2], c.answer) << int(c.command) << " station " << s;
            // The ball count is the center's, whatever the command.
            const u8 balls = c.ballsZero ? 0 : 9;
            EXPECT_EQ(link->getStationBlock(s)[3], balls) << int(c.command);
        }
        EXPECT_EQ(link->getStationBlock(0)[2], 0xEE);  // PC 1 answers itself
    }
}

TEST_F(CenterLinkTest, TheCommonBlockGoesOncePerExchangeCycle) {
    join(1, 1);
    join(2, 2);
    join(3, 3, 0x10);
    link->pollMembers();
    ASSERT_TRUE(link->mJoined);
    EXPECT_TRUE(link->mPc3Option);
    link->assignIds();
    cQelDataCenterListener listener(2, data.get());
    link->addStationListener(2, &listener);
    auto send = [&](s32 member, u8 station) {
        const std::vector<u8> b = blockOf(station);
        link->onStationBlock(member, b.data(), 152);
    };
    send(1, 0);
    send(1, 1);
    send(2, 2);
    EXPECT_TRUE(link->ofTag(9).empty());
    send(1, 0);  // PC 1 again before PC 3: still open
    EXPECT_TRUE(link->ofTag(9).empty());
    send(3, 4);
    ASSERT_EQ(link->ofTag(9).size(), 1u);
    EXPECT_EQ(link->ofTag(9)[0].target, 0xC0);
    EXPECT_EQ(link->ofTag(9)[0].bytes.size(), 44u);
    send(3, 5);
    send(2, 3);
    EXPECT_EQ(link->ofTag(9).size(), 1u);
    link->runCycle();  // a new cycle
    send(1, 1);
    send(2, 2);
    send(3, 5);
    EXPECT_EQ(link->ofTag(9).size(), 2u);
    // Every block got its station's word back.
    const std::vector<Sent> answers = link->ofTag(10);
    ASSERT_EQ(answers.size(), 10u);
    EXPECT_EQ(answers.back().target, 3);
    // The word, eight bytes; the medal batch the backup memory
    // holds (none here) is code 0 in its flags byte.
    const std::vector<u8> want(words.begin() + 40, words.begin() + 48);
    EXPECT_EQ(answers.back().bytes, want);
}

// The block that closes a cycle has its entry's mark cleared by the next
// cycle, which starts in the same frame; that the PC has sent a block at
// all stays known.
TEST_F(CenterLinkTest, APcWhoseBlockClosesEachCycleHasSentABlock) {
    join(1, 1);
    join(2, 2);
    join(3, 3);
    link->pollMembers();
    ASSERT_TRUE(link->mJoined);
    link->assignIds();
    auto send = [&](s32 member, u8 station) {
        const std::vector<u8> b = blockOf(station);
        link->onStationBlock(member, b.data(), 152);
    };
    send(2, 2);
    send(3, 0);  // PC 3 does not serve station 0: dropped
    EXPECT_FALSE(link->hasBlockFrom(1));
    EXPECT_TRUE(link->hasBlockFrom(2));
    EXPECT_FALSE(link->hasBlockFrom(3));
    send(3, 4);
    send(1, 0);  // closes the cycle
    ASSERT_EQ(link->ofTag(9).size(), 1u);
    link->runCycle();
    EXPECT_FALSE(link->getEntry(1).blockSeen);
    for (u32 pc = 1; pc <= 3; ++pc) EXPECT_TRUE(link->hasBlockFrom(pc)) << pc;
    EXPECT_FALSE(link->hasBlockFrom(0));
    EXPECT_FALSE(link->hasBlockFrom(4));
    link->reset();
    EXPECT_FALSE(link->hasBlockFrom(1));
}

TEST_F(CenterLinkTest, StationBlocksFromWhereTheyDoNotBelongAreDropped) {
    join(1, 1);
    join(2, 2, 0x10);  // the presence bit counts only for PC 3
    link->mFrameCounter = 3600;
    link->pollMembers();
    link->assignIds();
    EXPECT_FALSE(link->mPc3Option);
    std::vector<u8> b = blockOf(0);
    b[5] = 0x99;
    link->onStationBlock(1, b.data(), 151);  // short
    link->onStationBlock(1, b.data(), 153);  // long
    link->onStationBlock(2, b.data(), 152);  // PC 2 serves stations 2 and 3
    link->onStationBlock(3, b.data(), 152);  // a place the center answers for
    link->onStationBlock(9, b.data(), 152);  // no member slot of the link
    link->onStationBlock(0, b.data(), 152);  // the center itself
    b[0] = 7;
    link->onStationBlock(1, b.data(), 152);  // no station
    EXPECT_EQ(link->getDropped(), 7u);
    EXPECT_EQ(link->getStationBlock(0)[5], 0);
    EXPECT_TRUE(link->sent.empty());
    b[0] = 1;
    link->onStationBlock(1, b.data(), 152);
    EXPECT_EQ(link->getStationBlock(1)[5], 0x99);
}

class CenterNumbersTest : public CenterLinkTest, public ::testing::WithParamInterface<u8> {};

// A second PC 1, and a number that names no PC.
TEST_P(CenterNumbersTest, TwoPcsWithOneNumberOrANumberOutsideTheTableStopTheLink) {
    join(1, 1);
    join(2, GetParam());
    join(3, 3);
    link->pollMembers();
    EXPECT_TRUE(link->hasFailed());
    EXPECT_FALSE(link->mJoined);
    ASSERT_EQ(link->ofTag(7).size(), 1u);
    const std::vector<u8> want = {0, 0, 0, 0, 1, 0, 53, 0};
    EXPECT_EQ(link->ofTag(7)[0].bytes, want);
    EXPECT_EQ(errors.getLastNetworkError(), 53u);
    EXPECT_TRUE(errors.holdsError(53));
}

INSTANTIATE_TEST_SUITE_P(Numbers, CenterNumbersTest, ::testing::Values(u8{1}, u8{7}, u8{0}));

TEST_F(CenterLinkTest, APcThatLeavesRaisesItsRowAndTellsTheSatellitesBeforeTheVersions) {
    linktest::FakeClock clock;
    join(1, 1);
    join(2, 2);
    join(3, 3);
    link->pollMembers();
    link->assignIds();
    // The clock and the settings first: tag 7 then one tag 8 per PC.
    link->loadRecords(centerData.data());
    link->startCycle();
    ASSERT_EQ(link->ofTag(7).size(), 1u);
    std::vector<u8> clockMessage(8, 0);
    wr32(clockMessage.data(), 0, static_cast<u32>(clock.now - 946652400));
    EXPECT_EQ(link->ofTag(7)[0].bytes, clockMessage);
    EXPECT_EQ(link->ofTag(8).size(), 3u);
    EXPECT_EQ(link->ofTag(8)[1].target, 2);
    EXPECT_EQ(link->ofTag(8)[1].bytes.size(), qelLink::kInitialSettingsSize);
    clock.now = 946652400 - 5;
    link->sendClockAndSettings();
    EXPECT_EQ(rd32(link->ofTag(7).back().bytes.data(), 0), 0u);

    link->sent.clear();
    link->onMemberLeft(2);
    EXPECT_EQ(errors.getLastNetworkError(), 57u);
    EXPECT_TRUE(link->hasFailed());
    const std::vector<u8> lost = {0, 0, 0, 0, 4, 0, 57, 0};
    ASSERT_EQ(link->ofTag(7).size(), 1u);
    EXPECT_EQ(link->ofTag(7)[0].bytes, lost);
    // After the versions were read: the center alone.
    link->mFailed = 0;
    link->readMemberVersions();
    EXPECT_STREQ(link->getProgramVersion(3), "1.00H");
    EXPECT_STREQ(link->getBoardVersion(3), "B1.00");
    EXPECT_STREQ(link->getCenterBoardVersion2(), "C2.00");
    link->sent.clear();
    link->onMemberLeft(3);
    EXPECT_EQ(errors.getLastNetworkError(), 58u);
    EXPECT_TRUE(link->sent.empty());
    EXPECT_FALSE(link->hasFailed());
}
