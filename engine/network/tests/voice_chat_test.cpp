// Voice chat without audio: the talker's requests are withdrawn, the talker
// table follows the session's members, and the voice handler follows the
// chosen session.

#include <gtest/gtest.h>

#include <stdlib.h>

#include "engine/network/Member.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/VoiceChat.h"
#include "engine/network/sNetwork.h"

namespace voice_chat_test {

using nNetwork::Member;
using nNetwork::SessionDatabase;
using nNetwork::VoiceChat;

namespace {

class VoiceChatTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the network is created; TearDown unsets it so the setting does not stay in
        // the process for later tests.
        setenv("QEL_NET_LOOPBACK", "on", 1);
        mNet = new sNetwork;
        mSession = mNet->createSession();
        ASSERT_NE(mSession, nullptr);
        mDb = mSession->getDatabase();
        // The bit is set by hand, with no real join; the talker entry tests clear it again to play
        // a session that was left.
        mDb->mSessionState |= SessionDatabase::STATE_IN_SESSION;
        mVoice = new VoiceChat;
        mVoice->mInit = true;
    }
    void TearDown() override {
        // The voice chat goes first because its destructor takes its handler out of the session,
        // which must still exist. A test that deleted it already leaves null here.
        delete mVoice;
        delete mNet;
        unsetenv("QEL_NET_LOOPBACK");
    }
    // Fills a database slot directly, so slot index and member ID can be chosen apart; the
    // database keeps the member.
    Member* member(s32 index, u32 id) {
        Member* m = mDb->getMember(index);
        m->mValid = true;
        m->mId = id;
        return m;
    }
    const nNetwork::ReceiveHandler* handler() { return mSession->getCallback().mEntry[VoiceChat::kTag].mpHandler; }

    sNetwork* mNet = nullptr;
    nNetwork::Session* mSession = nullptr;
    SessionDatabase* mDb = nullptr;
    VoiceChat* mVoice = nullptr;
};

TEST_F(VoiceChatTest, TalkerRequestsAreWithdrawnByTheNextUpdate) {
    mVoice->mTalker.init();
    EXPECT_TRUE(mVoice->mTalker.mInit);
    mVoice->update();
    EXPECT_FALSE(mVoice->mTalker.mInit);
    EXPECT_EQ(mVoice->mTalker.mTask, 0u);

    mVoice->mTalker.loopback();
    mVoice->mTalker.mUpdateTime = 0;
    mVoice->update();
    EXPECT_FALSE(mVoice->mTalker.mLoopback);

    // Off: nothing runs.
    mVoice->mInit = false;
    mVoice->mTalker.init();
    mVoice->mTalker.mUpdateTime = 0;
    mVoice->update();
    EXPECT_TRUE(mVoice->mTalker.mInit);
}

TEST_F(VoiceChatTest, TheHandlerFollowsTheChosenSession) {
    EXPECT_EQ(handler(), nullptr);
    mVoice->update();
    EXPECT_NE(handler(), nullptr);
    EXPECT_FALSE(mSession->getCallback().mEntry[VoiceChat::kTag].mBuffering);

    // Index 4 is refused: the index stays 0 and the registered handler is untouched.
    mVoice->setSessionIndex(4);
    EXPECT_EQ(mVoice->getSessionIndex(), 0u);
    EXPECT_NE(handler(), nullptr);

    mVoice->mTalker.mInit = true;
    // An accepted change acts at once, before any update: the old session loses its handler, the
    // talker's request is dropped and a task is left pending.
    mVoice->setSessionIndex(1);
    EXPECT_EQ(mVoice->getSessionIndex(), 1u);
    EXPECT_EQ(handler(), nullptr);
    EXPECT_FALSE(mVoice->mTalker.mInit);
    EXPECT_NE(mVoice->mTalker.mTask & VoiceChat::Talker::TASK_PENDING, 0u);
    mVoice->update();  // session 1 does not exist: nothing registered
    EXPECT_EQ(handler(), nullptr);

    mVoice->setSessionIndex(0);
    mVoice->update();
    EXPECT_NE(handler(), nullptr);
    delete mVoice;  // on: the handler leaves every session
    // Keeps TearDown from deleting it a second time.
    mVoice = nullptr;
    EXPECT_EQ(handler(), nullptr);
}

TEST_F(VoiceChatTest, TalkerEntriesGoWithTheirMembersAndSessions) {
    member(2, 20)->setTalking(true);
    member(3, 30);
    // The table is indexed by slot and holds member IDs. Slot 2 holds 20, its member's ID, and
    // stays; slot 3 holds 31 while its member is 30, so update zeroes it.
    mVoice->mTalkerTable[2] = 20;
    mVoice->mTalkerTable[3] = 31;  // the slot was reused by another member
    mVoice->update();
    EXPECT_EQ(mVoice->mTalkerTable[2], 20u);
    EXPECT_EQ(mVoice->mTalkerTable[3], 0u);

    // Outside a session even a matching entry goes, and the member's talking flag with it.
    mDb->mSessionState &= ~SessionDatabase::STATE_IN_SESSION;
    mVoice->update();
    EXPECT_EQ(mVoice->mTalkerTable[2], 0u);
    EXPECT_FALSE(mDb->getMember(2)->getTalking());
}

TEST_F(VoiceChatTest, VoiceFromAMemberClearsItsStaleEntryOnly) {
    struct Case {
        bool mute, restrict, autoAdd, inSession;
        u32 expected;
    };
    // Entry 55 differs from the member's ID 66, so it is stale. The first row meets all four
    // conditions and clears it to 0; each later row breaks one of them and 55 stays.
    const Case cases[] = {
        {false, false, true, true, 0},   {true, false, true, true, 55},   {false, true, true, true, 55},
        {false, false, false, true, 55}, {false, false, true, false, 55},
    };
    for (const Case& c : cases) {
        Member* m = member(5, 66);
        m->setFlag<Member::FLAG_MUTE>(c.mute);
        m->setFlag<Member::FLAG_RESTRICT>(c.restrict);
        mVoice->mAutoAdd = c.autoAdd;
        if (c.inSession)
            mDb->mSessionState |= SessionDatabase::STATE_IN_SESSION;
        else
            mDb->mSessionState &= ~SessionDatabase::STATE_IN_SESSION;
        // Seeded again on each pass, as the first case zeroes it.
        mVoice->mTalkerTable[5] = 55;
        const u8 data[2] = {1, 2};
        mVoice->onVoice(5, data, 2);
        EXPECT_EQ(mVoice->mTalkerTable[5], c.expected) << c.mute << c.restrict << c.autoAdd << c.inSession;
    }
    // Nothing is expected of these beyond returning without touching a slot outside the table.
    mVoice->onVoice(16, nullptr, 0);  // no such member
    mVoice->onVoice(-1, nullptr, 0);
}

}  // namespace

}  // namespace voice_chat_test
