// The satellite's game link in one process: its key and search lists, the
// search and its time-out, and the handlers of tags 7-10 fed directly, with
// what it sends caught.

#include <gtest/gtest.h>

#include <time.h>

#include <cstring>
#include <memory>
#include <string>

#include "game/common/QelLinkCodec.h"
#include "game/common/cQelListener.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/system/cQelNetwork2Satellite.h"
#include "game/satellite/system/sQelErrorSystem.h"
#include "testing/LinkTestSupport.h"

using linktest::Sent;

namespace {

constexpr s32 kHost = 0;
constexpr s32 kSelf = 1;

class Satellite : public cQelNetwork2Satellite {
public:
    bool sendTo(s32 member, u32 tag, const u8* data, u32 size) override {
        sent.push_back({member, tag, std::vector<u8>(data, data + size)});
        return true;
    }
    bool search() override {
        ++searches;
        return true;
    }
    s32 contextState() const override { return 4; }
    std::vector<Sent> sent;
    int searches = 0;
};

// Writes a mark into its seat's block when told.
class Marker : public nQelNetwork::cQelListener {
public:
    explicit Marker(u8* block) : mpBlock(block) {}
    void notify() override { ++mpBlock[100]; }
    u8* mpBlock;
};

class SatelliteLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        link = std::make_unique<Satellite>();
        link->setSessionKey(3, 278, "M1.23", nullptr, 0x11);
        link->reset();
        errors.setupSeats(4, 5);  // PC 3
    }
    void TearDown() override { link.reset(); }

    std::vector<u8> system(u32 time, u8 kind, u16 code) {
        std::vector<u8> m(8, 0);
        qelLink::wr32(m.data(), 0, time);
        m[4] = kind;
        qelLink::wr16(m.data(), 6, code);
        return m;
    }
    void feed7(s32 from, const std::vector<u8>& m) {
        link->onSystemMessage(from, m.data(), static_cast<u32>(m.size()));
    }
    // The session holds this PC and the center as its host, in session.
    void joinedAndReady() {
        net.db()->mSelfIndex = kSelf;
        net.db()->mHostIndex = kHost;
        net.db()->mSessionState = nNetwork::SessionDatabase::STATE_IN_SESSION;
        net.db()->mMember[kSelf].mValid = true;
        net.db()->mMember[kHost].mValid = true;
        net.mpSession->mDriver.mState = nNetwork::SessionDriver::STATE_IN_SESSION;
    }

    linktest::HandSession net{kSelf, kHost};
    sQelErrorSystem errors;
    std::unique_ptr<Satellite> link;
};

}  // namespace

TEST(SatelliteLinkImages, KeyAndSearchLists) {
    cQelNetwork2Satellite link;
    link.setSessionKey(2, 278, "AB", "XYZ123", 0x10);
    const u8 expected[24] = {'Q', 'E', 'L', '1', '.', '0', '0', 'H', 0,   0,   0x01, 0x16,
                             2,   'A', 'B', 0,   0,   0,   'X', 'Y', 'Z', '1', '2',  0x10};
    EXPECT_EQ(0, std::memcmp(link.getSessionKey(), expected, 24));

    u8 keys[80];
    cQelNetwork2::buildSearchKeyList(keys);
    u8 want[80] = {};
    want[0] = 1;
    want[12] = 1;
    want[16] = 1;
    qelLink::wr32(want, 20, 13744);
    EXPECT_EQ(0, std::memcmp(keys, want, 80));
    u8 filters[152];
    cQelNetwork2::buildSearchFilterList(filters);
    u8 wantFilters[152] = {};
    wantFilters[4] = 3;
    wantFilters[16] = 1;
    wantFilters[20] = 1;
    wantFilters[28] = 1;
    wantFilters[32] = 1;
    qelLink::wr32(wantFilters, 36, 13744);
    EXPECT_EQ(0, std::memcmp(filters, wantFilters, 152));

    // Same version: bytes 0-11 alike and 24 bytes long.
    struct Case {
        u8 pc;
        u32 build;
        u8 buttons;
        const char* board;
        u32 size;
        bool same;
    };
    const Case cases[] = {
        {1, 278, 0, "B1.00", 24, true},  {3, 278, 0x11, "ZZZZZ", 24, true}, {2, 279, 0x10, "AB", 24, false},
        {2, 278, 0x10, "AB", 23, false}, {2, 278, 0x10, "AB", 25, false},
    };
    for (const Case& c : cases) {
        u8 key[25] = {};
        linktest::makeKey(key, c.pc, c.build, c.buttons, c.board);
        EXPECT_EQ(link.isSameVersion(key, c.size), c.same) << c.pc << " " << c.build << " " << c.size;
    }
}

TEST_F(SatelliteLinkTest, TheSessionStartConfiguresTheDriver) {
    link->mBooted = 1;
    link->mStep = cQelNetwork2::STEP_PREPARE;
    nNetwork::SessionDriver& d = net.mpSession->mDriver;
    link->update();
    EXPECT_EQ(d.mSearchOptions, 3);
    EXPECT_FALSE(d.mCanHost);
    const u32 limits[4] = {51200, 10485760, 102400, 307200};
    EXPECT_EQ(0, std::memcmp(d.mTransferLimits, limits, sizeof limits));
}

TEST_F(SatelliteLinkTest, SearchesEveryNinetyFramesAndTimesOutInStepTen) {
    link->mBooted = 1;
    link->mStep = cQelNetwork2::STEP_POLL;
    net.mpSession->mDriver.mState = nNetwork::SessionDriver::STATE_IDLE;  // searching
    for (int f = 0; f < 181; ++f) link->update();
    EXPECT_EQ(link->searches, 3);  // frames 1, 91 and 181
    // A result whose key never came (its answer lost): no version is
    // refused, and the search goes on.
    net.db()->mResultCount = 1;
    net.db()->mResult[0].mRecord.mAttributeLength = 0;
    link->onSearchDone(true);
    EXPECT_FALSE(link->hasFailed());
    EXPECT_EQ(errors.getNetworkError(4), 0u);
    for (int f = 0; f < 90; ++f) link->update();
    EXPECT_EQ(link->searches, 4);
    // A result of another build: row 52 on both stations of PC 3, failed.
    {
        linktest::HandSession* n = &net;
        n->db()->mResultCount = 1;
        linktest::makeKey(n->db()->mResult[0].mRecord.mAttributes, 0, 279);
        n->db()->mResult[0].mRecord.mAttributeLength = 24;
    }
    link->onSearchDone(true);
    EXPECT_TRUE(link->hasFailed());
    EXPECT_EQ(errors.getNetworkError(4), 52u);
    EXPECT_EQ(errors.getNetworkError(5), 52u);
}

TEST_F(SatelliteLinkTest, TheTimeOutRestartsWithAJoinAndSparesAConnectedSession) {
    link->mBooted = 1;
    link->mStep = cQelNetwork2::STEP_POLL;
    net.mpSession->mDriver.mState = nNetwork::SessionDriver::STATE_IDLE;
    for (int f = 0; f < 1000; ++f) link->update();
    // The center's key (PC 0) of the same version: a join, and 1800 frames anew.
    net.db()->mResultCount = 1;
    linktest::makeKey(net.db()->mResult[0].mRecord.mAttributes, 0);
    net.db()->mResult[0].mRecord.mAttributeLength = 24;
    link->onSearchDone(true);
    EXPECT_FALSE(link->hasFailed());
    EXPECT_EQ(link->mFrameCounter, 0u);
    for (int f = 0; f < 1799; ++f) link->update();
    EXPECT_FALSE(link->hasSearchTimedOut());
    EXPECT_EQ(errors.getNetworkError(4), 0u);
    link->update();  // the 1800th frame
    EXPECT_TRUE(link->hasSearchTimedOut());
    EXPECT_EQ(errors.getNetworkError(4), 54u);
    EXPECT_EQ(errors.getNetworkError(5), 54u);
    // The link does not give up: a center that starts late is still found.
    EXPECT_FALSE(link->hasFailed());
    const int before = link->searches;
    for (int f = 0; f < 2000; ++f) link->update();
    EXPECT_FALSE(link->hasFailed());
    EXPECT_GT(link->searches, before + 20);
    EXPECT_EQ(errors.getNetworkError(4), 54u);  // raised once, held
    // The center found and the link ready: row 54 goes.
    joinedAndReady();
    link->mSettingsReceived = 1;
    link->mVersionsRead = 1;
    link->update();  // joined
    link->update();  // ready
    EXPECT_TRUE(link->mReady);
    EXPECT_FALSE(link->hasSearchTimedOut());
    EXPECT_EQ(errors.getNetworkError(4), 0u);
    EXPECT_EQ(errors.getNetworkError(5), 0u);
    EXPECT_FALSE(link->isRelinking());

    // Connected but not yet in: no time-out.
    Satellite other;
    other.setSessionKey(3, 278, "M1.23", nullptr, 0);
    other.mBooted = 1;
    other.mStep = cQelNetwork2::STEP_POLL;
    net.mpSession->mDriver.mState = nNetwork::SessionDriver::STATE_IN_SESSION;
    net.db()->mSessionState = 0;
    for (int f = 0; f < 2000; ++f) other.update();
    EXPECT_FALSE(other.hasFailed());
    EXPECT_FALSE(other.mJoined);
    net.db()->mSessionState = nNetwork::SessionDatabase::STATE_IN_SESSION;
    other.update();
    EXPECT_TRUE(other.mJoined);
}

TEST_F(SatelliteLinkTest, SystemMessagesSetTheClockAndRaiseTheCentersErrors) {
    linktest::FakeClock clock;
    const u32 now = static_cast<u32>(clock.now - cQelNetwork2Satellite::kEpoch);
    feed7(kHost, system(now, 0, 0));
    EXPECT_TRUE(clock.requests.empty());  // the same second: left alone
    feed7(kHost, system(now + 1, 0, 0));
    ASSERT_EQ(clock.requests.size(), 1u);
    const time_t t = static_cast<time_t>(clock.now + 1);
    struct tm local = {};
    localtime_r(&t, &local);
    EXPECT_EQ(clock.requests[0].year, local.tm_year + 1900);
    EXPECT_EQ(clock.requests[0].month, local.tm_mon + 1);
    EXPECT_EQ(clock.requests[0].day, local.tm_mday);
    EXPECT_EQ(clock.requests[0].hour, local.tm_hour);
    EXPECT_EQ(clock.requests[0].minute, local.tm_min);
    EXPECT_EQ(clock.requests[0].second, local.tm_sec);
    feed7(kHost, system(0, 0, 0));  // no time
    EXPECT_EQ(clock.requests.size(), 1u);
    // The seconds are set too: 2026-01-01 09:00:45 JST is set with its 45
    // seconds, not as 09:00:00 (which the next message would find 45
    // seconds off again).
    feed7(kHost, system(820573245, 0, 0));
    ASSERT_EQ(clock.requests.size(), 2u);
    EXPECT_EQ(clock.requests[1].second, 45);

    // Kind 4 raises only a lost PC's row; other codes are only stored.
    feed7(kHost, system(0, 4, 99));
    EXPECT_EQ(link->mLastSystemCode, 99);
    EXPECT_FALSE(link->hasFailed());
    EXPECT_EQ(errors.getNetworkError(4), 0u);
    feed7(kHost, system(0, 7, 5));  // an unknown kind
    EXPECT_EQ(link->mLastSystemCode, 5);
    EXPECT_FALSE(link->hasFailed());
    feed7(kHost, system(0, 4, 57));
    EXPECT_TRUE(link->hasFailed());
    EXPECT_EQ(errors.getNetworkError(4), 57u);
    EXPECT_EQ(errors.getNetworkError(5), 57u);
    feed7(kHost, system(0, 1, 53));
    EXPECT_EQ(errors.getNetworkError(5), 53u);
    EXPECT_TRUE(errors.holdsError(5, 57));
}

TEST_F(SatelliteLinkTest, OnlyTheHostsMessagesAtTheirSizesCount) {
    linktest::FakeClock clock;
    const u32 off = static_cast<u32>(clock.now + 60 - cQelNetwork2Satellite::kEpoch);
    std::vector<u8> word(qelLink::kStationWordSize, 0);
    word[0] = 4;
    const std::vector<u8> common(44, 0x33);
    std::vector<u8> settings(qelLink::kInitialSettingsSize, 0);
    // From another satellite (member 2): nothing changes, nothing answers.
    feed7(2, system(off, 0, 0));
    feed7(2, system(0, 1, 53));
    link->onInitialSettings(2, settings.data(), qelLink::kInitialSettingsSize);
    link->onCommonBlock(2, common.data(), 44);
    link->onStationWord(2, word.data(), qelLink::kStationWordSize);
    // From the host at another length.
    const std::vector<u8> longer(9, 0);
    link->onSystemMessage(kHost, longer.data(), 9);
    link->onStationWord(kHost, word.data(), 7);
    link->onCommonBlock(kHost, common.data(), 43);
    link->onInitialSettings(kHost, settings.data(), qelLink::kInitialSettingsSize - 1);
    EXPECT_EQ(link->getDropped(), 9u);
    EXPECT_TRUE(clock.requests.empty());
    EXPECT_FALSE(link->hasFailed());
    EXPECT_FALSE(link->mSettingsReceived);
    EXPECT_EQ(link->getCommonBlock()[5], 0);
    EXPECT_TRUE(link->sent.empty());
    link->onCommonBlock(kHost, common.data(), 44);
    EXPECT_EQ(link->getCommonBlock()[5], 0x33);
}

TEST_F(SatelliteLinkTest, InitialSettingsCountOnce) {
    cQelDataCommonSatellite common;
    cQelDataSatellite seatA;
    cQelDataSatellite seatB;
    link->setSeatData(&common, &seatA, &seatB);
    u8 message[qelLink::kInitialSettingsSize] = {};
    message[24] = 7;  // game control value
    qelLink::wr32(message, 40, 1234);  // credit of the even station
    link->onInitialSettings(kHost, message, qelLink::kInitialSettingsSize);
    EXPECT_TRUE(link->mSettingsReceived);
    EXPECT_EQ(common.getGameControlValue(), 7);
    message[24] = 9;
    qelLink::wr32(message, 40, 99);
    link->onInitialSettings(kHost, message, qelLink::kInitialSettingsSize);
    EXPECT_EQ(common.getGameControlValue(), 7);
    EXPECT_EQ(seatA.getCredit(), 1234u);
}

// A seat's listeners are a set: one that is listed already, even behind a
// place emptied by a removal, is not listed a second time, so each is told
// once per word.
TEST_F(SatelliteLinkTest, AListenerIsListedOnceEvenBehindAnEmptiedPlace) {
    link->getStationBlock(1)[0] = 5;
    u8 counts[16][qelLink::kStationBlockSize] = {};
    std::vector<Marker> listeners;
    listeners.reserve(16);
    for (auto& c : counts) listeners.emplace_back(c);
    for (Marker& m : listeners) ASSERT_TRUE(link->addStationListener(1, &m));
    link->removeStationListener(1, &listeners[0]);
    EXPECT_FALSE(link->addStationListener(1, &listeners[4]));
    EXPECT_TRUE(link->addStationListener(1, &listeners[0]));  // back into its place
    EXPECT_FALSE(link->addStationListener(1, &listeners[0]));
    const u8 word[qelLink::kStationWordSize] = {5, 0, 0, 0, 0, 0x5A, 0, 0};
    link->onStationWord(kHost, word, qelLink::kStationWordSize);
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(counts[i][100], 1) << i;
}

TEST_F(SatelliteLinkTest, AWordIsAnsweredWithItsSeatsBlockAfterTheListeners) {
    // PC 3 serves stations 4 and 5.
    link->getStationBlock(0)[0] = 4;
    link->getStationBlock(1)[0] = 5;
    Marker marker(link->getStationBlock(1));
    EXPECT_TRUE(link->addStationListener(5, &marker));
    EXPECT_FALSE(link->addStationListener(1, &marker));  // listed already (seat 1)
    std::vector<Marker> more(16, Marker(nullptr));
    for (u32 i = 0; i < 15; ++i) EXPECT_TRUE(link->addStationListener(1, &more[i])) << i;
    EXPECT_FALSE(link->addStationListener(1, &more[15]));  // the 17th
    EXPECT_FALSE(link->addStationListener(0, nullptr));
    for (u32 i = 0; i < 15; ++i) link->removeStationListener(1, &more[i]);

    u8 word[qelLink::kStationWordSize] = {5, 0, 1, 2, 3, 0x5A, 0, 0};
    link->onStationWord(kHost, word, qelLink::kStationWordSize);
    EXPECT_EQ(0, std::memcmp(link->getStationWord(1), word, qelLink::kStationWordSize));
    ASSERT_EQ(link->sent.size(), 1u);
    EXPECT_EQ(link->sent[0].target, kHost);
    EXPECT_EQ(link->sent[0].tag, 10u);
    ASSERT_EQ(link->sent[0].bytes.size(), 152u);
    EXPECT_EQ(link->sent[0].bytes[0], 5);
    EXPECT_EQ(link->sent[0].bytes[100], 1);  // the listener ran first
    word[0] = 4;
    link->onStationWord(kHost, word, qelLink::kStationWordSize);
    EXPECT_EQ(link->sent.back().bytes[0], 4);
    // A station another PC serves is not written over a seat.
    word[0] = 1;
    word[2] = 0x77;
    link->onStationWord(kHost, word, qelLink::kStationWordSize);
    EXPECT_EQ(link->sent.size(), 2u);
    EXPECT_NE(link->getStationWord(1)[2], 0x77);
}

// The word comes in its eight bytes; its flags byte's upper bits name the
// medal batch the center's store holds for the seat, against the seat's own.
TEST_F(SatelliteLinkTest, AWordTellsTheSeatWhichMedalBatchTheStoreHolds) {
    u8 settings[qelLink::kSettingsBlockSize] = {}, common[qelLink::kCommonBlockSize] = {};
    u8 seatWord[qelLink::kStationWordSize] = {}, block[qelLink::kStationBlockSize] = {};
    cQelDataSatellite seat(5, settings, common, seatWord, block);
    link->setSeatData(nullptr, nullptr, &seat);
    struct Case {
        u32 own, stored, want;
    };
    const Case cases[] = {
        {6, 6, 6},
        {6, 4, 4},
        {40, 40, 40},  // above 30: known by the seat's own number
        {6, qelLink::kBatchUnknown, qelLink::kBatchUnknown},
    };
    for (const Case& c : cases) {
        seat.setMedalBatch(c.own);
        u8 word[qelLink::kStationWordSize] = {5, 1, 0, 0, 0, 0x5A, 0, 0};
        qelLink::setStoredBatchCode(word, qelLink::encodeBatchCode(c.stored));
        link->onStationWord(kHost, word, qelLink::kStationWordSize);
        EXPECT_EQ(seat.getStoredMedalBatch(), c.want) << c.own << " " << c.stored;
        EXPECT_EQ(link->getStationWord(1)[qelLink::word::kFlags] & 3, 1) << "the acknowledge bit as sent";
    }
    link->setSeatData(nullptr, nullptr, nullptr);
}

// The loop of block and word carries on after a lost message: a seat whose
// word has not come for kWordSilenceFrames sends its block again, and each
// word it gets starts its wait anew.
TEST_F(SatelliteLinkTest, ASeatWithoutAWordSendsItsBlockAgain) {
    link->getStationBlock(0)[0] = 4;
    link->getStationBlock(1)[0] = 5;
    const u32 wait = cQelNetwork2Satellite::kWordSilenceFrames;
    link->runLinked();
    ASSERT_EQ(link->sent.size(), 2u);  // the first blocks, both seats
    u8 word[qelLink::kStationWordSize] = {5, 0, 0, 0, 0, 0x5A, 0, 0};
    for (u32 frame = 1; frame < wait; ++frame) {
        link->runLinked();
        if (frame == wait / 2) link->onStationWord(kHost, word, qelLink::kStationWordSize);  // seat 1 answered
    }
    ASSERT_EQ(link->sent.size(), 3u);  // only the answer to the word
    link->runLinked();
    ASSERT_EQ(link->sent.size(), 4u);  // seat 0 waited its time
    EXPECT_EQ(link->sent.back().target, kHost);
    EXPECT_EQ(link->sent.back().tag, 10u);
    EXPECT_EQ(link->sent.back().bytes[0], 4);
    for (u32 frame = 0; frame < wait / 2; ++frame) link->runLinked();
    ASSERT_EQ(link->sent.size(), 5u);  // and seat 1 its own
    EXPECT_EQ(link->sent.back().bytes[0], 5);
}

// Two loops of one seat (a block sent again while the first was late) become
// one: a second word in the same frame is taken but not answered.
TEST_F(SatelliteLinkTest, ASeatAnswersOneWordAFrame) {
    link->getStationBlock(0)[0] = 4;
    link->getStationBlock(1)[0] = 5;
    link->runLinked();
    link->sent.clear();
    u8 word[qelLink::kStationWordSize] = {4, 0, 7, 0, 0, 0x5A, 0, 0};
    link->onStationWord(kHost, word, qelLink::kStationWordSize);
    word[2] = 8;
    link->onStationWord(kHost, word, qelLink::kStationWordSize);
    word[0] = 5;
    link->onStationWord(kHost, word, qelLink::kStationWordSize);  // the other seat answers as ever
    ASSERT_EQ(link->sent.size(), 2u);
    EXPECT_EQ(link->sent[0].bytes[0], 4);
    EXPECT_EQ(link->sent[1].bytes[0], 5);
    EXPECT_EQ(link->getStationWord(0)[2], 8);  // the second word was taken
    link->runLinked();
    word[0] = 4;
    link->onStationWord(kHost, word, qelLink::kStationWordSize);
    ASSERT_EQ(link->sent.size(), 3u);
    EXPECT_EQ(link->sent[2].bytes[0], 4);
}

// A session lost once the PC has been linked is searched for again: both
// stations show row 55 meanwhile, the search has no time-out, the first
// settings stay (a second tag 8 changes no seat), and once back in, row 55
// is gone and both blocks go up again. Before the first link a lost
// session is searched for again too.
TEST_F(SatelliteLinkTest, ALinkedPcThatLosesItsSessionSearchesAgainAndComesBack) {
    link->mBooted = 1;
    link->mStep = cQelNetwork2::STEP_POLL;
    link->mSettingsReceived = 1;
    link->mVersionsRead = 1;
    link->update();  // joined
    link->update();  // ready
    link->update();  // the first blocks
    ASSERT_TRUE(link->mReady);
    ASSERT_EQ(link->sent.size(), 2u);

    // The session ends (the center gone): row 55, and the next frame leaves
    // it and searches again.
    net.mpSession->mDriver.mState = nNetwork::SessionDriver::STATE_LEAVING;
    link->onDisconnect();
    link->update();
    EXPECT_FALSE(link->hasFailed());
    EXPECT_TRUE(link->isRelinking());
    EXPECT_FALSE(link->mJoined);
    EXPECT_EQ(errors.getNetworkError(4), 55u);
    EXPECT_EQ(errors.getNetworkError(5), 55u);
    // The session prepared again (the hand session's driver cannot be).
    EXPECT_EQ(net.mpSession->getDriverState(), nNetwork::SessionDriver::STATE_NONE);
    net.mpSession->mDriver.mState = nNetwork::SessionDriver::STATE_IDLE;
    // Ten minutes of search (a center stalled or starting again that long):
    // no time-out, a search every kSearchFrames all along.
    const int searchesBefore = link->searches;
    constexpr int kTenMinutes = 10 * 60 * 60;
    for (int f = 0; f < kTenMinutes; ++f) link->update();
    EXPECT_FALSE(link->hasFailed());
    EXPECT_GE(link->searches - searchesBefore, kTenMinutes / static_cast<int>(cQelNetwork2Satellite::kSearchFrames));
    EXPECT_EQ(errors.getNetworkError(4), 55u);

    // Back in: the settings of the first join stay, row 55 goes, the blocks
    // go up again.
    joinedAndReady();
    link->update();
    link->update();
    EXPECT_TRUE(link->mReady);
    EXPECT_FALSE(link->isRelinking());
    EXPECT_EQ(link->getRelinks(), 1u);
    EXPECT_EQ(errors.getNetworkError(4), 0u);
    EXPECT_EQ(errors.getNetworkError(5), 0u);
    link->sent.clear();
    link->update();
    EXPECT_EQ(link->sent.size(), 2u);

    // A session that looks joined but whose center sends no word counts as
    // lost after kLostWordFrames.
    u8 word[qelLink::kStationWordSize] = {4, 0, 0, 0, 0, 0x5A, 0, 0};
    link->onStationWord(kHost, word, qelLink::kStationWordSize);
    for (u32 f = 1; f < cQelNetwork2Satellite::kLostWordFrames; ++f) link->update();
    EXPECT_FALSE(link->isRelinking());
    link->update();
    EXPECT_TRUE(link->isRelinking());
    EXPECT_EQ(errors.getNetworkError(4), 55u);

    // Never linked: a lost session is searched for again, without row 55
    // (nothing of the center's was lost) and without a relink; the time-out
    // keeps counting and shows row 54 in its time.
    errors.clearNetworkError(4, 55);
    errors.clearNetworkError(5, 55);
    Satellite fresh;
    fresh.setSessionKey(3, 278, "M1.23", nullptr, 0);
    fresh.mBooted = 1;
    fresh.mStep = cQelNetwork2::STEP_POLL;
    net.mpSession->mDriver.mState = nNetwork::SessionDriver::STATE_LEAVING;
    fresh.onDisconnect();
    EXPECT_EQ(errors.getNetworkError(4), 0u);
    fresh.update();
    EXPECT_FALSE(fresh.hasFailed());
    EXPECT_FALSE(fresh.isRelinking());
    EXPECT_EQ(fresh.mStep, cQelNetwork2::STEP_PREPARE);
    EXPECT_EQ(errors.getNetworkError(4), 0u);
    net.mpSession->mDriver.mState = nNetwork::SessionDriver::STATE_IDLE;
    for (int f = 0; f < static_cast<int>(cQelNetwork2Satellite::kTimeoutFrames) + 2; ++f) fresh.update();
    EXPECT_FALSE(fresh.hasFailed());
    EXPECT_TRUE(fresh.hasSearchTimedOut());
    EXPECT_EQ(errors.getNetworkError(4), 54u);
}

namespace {

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// A session that ends again and again before the first link (here one that
// cannot be had at all) tells of its first end once, then once a minute what
// the link does, not every round; and a search that finds nothing says so
// in its own minute.
TEST_F(SatelliteLinkTest, ALinkThatGoesRoundWithoutALinkTellsWhatItDoesOnceAMinute) {
    link->mBooted = 1;
    link->mStep = cQelNetwork2::STEP_PREPARE;
    net.mpSession->mDriver.mState = nNetwork::SessionDriver::STATE_NONE;
    testing::internal::CaptureStdout();
    for (u32 f = 0; f < 2 * cQelNetwork2Satellite::kProgressFrames + 10; ++f) link->update();
    const std::string ended = testing::internal::GetCapturedStdout();
    EXPECT_EQ(occurrences(ended, "ended before the first link"), 1u) << ended;
    EXPECT_EQ(occurrences(ended, "link: stations 4 and 5 still searching for the center's session after"), 2u) << ended;
    EXPECT_NE(ended.find("session state 0, 0 searches"), std::string::npos) << ended;
    EXPECT_EQ(occurrences(ended, " sessions ended before the link"), 2u);
    EXPECT_EQ(link->mSessionsEnded, link->mWaitFrames / 3);  // one a round of three frames
    EXPECT_FALSE(link->hasFailed());

    // Searching with nothing found: the searches counted, a line a minute.
    link->mStep = cQelNetwork2::STEP_POLL;
    net.mpSession->mDriver.mState = nNetwork::SessionDriver::STATE_IDLE;
    link->mWaitFrames = link->mSearches = link->mSessionsEnded = 0;
    testing::internal::CaptureStdout();
    for (u32 f = 0; f < cQelNetwork2Satellite::kProgressFrames; ++f) link->update();
    const std::string searching = testing::internal::GetCapturedStdout();
    EXPECT_EQ(occurrences(searching,
                          "still searching for the center's session after 60 s (session state 1, 20 "
                          "searches, 0 found it, 0 joins, 0 sessions ended"),
              1u)
        << searching;
}
