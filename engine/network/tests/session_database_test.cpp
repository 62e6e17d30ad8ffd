// The session database's tables and the record views over them.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/SessionViews.h"
#include "engine/network/tests/TransportTestSupport.h"

namespace session_database_test {

using nNetwork::Member;
using nNetwork::SessionDatabase;

namespace {

VxNetMemberInfo infoOf(u32 member, bool host = false, bool isPrivate = false) {
    VxNetMemberInfo info = {};
    info.mValid = 1;
    info.mId = transporttest::uniqueIdOf(member);
    info.mIsHost = host ? 1 : 0;
    info.mIsPrivate = isPrivate ? 1 : 0;
    return info;
}

// Route r of the database leads to member m's machine, keyed.
void routeTo(SessionDatabase& db, s32 r, u32 m) {
    db.mRoute[r].setPeer(static_cast<u32>(r + 1), transporttest::uniqueIdOf(m), nullptr);
    db.mRoute[r].mPeerRouteKey = transporttest::keyOf(m);
    std::strcpy(db.mRoute[r].mPeerName, "peer");
}

}  // namespace

TEST(SessionDatabaseTest, MembersEnterByRouteAndCountByKind) {
    transporttest::ClockScope clock;
    SessionDatabase db;
    db.mSelfKey = 0x1234;
    std::strcpy(db.mSelfName, "me");
    db.addSelf(2, infoOf(0, true));
    EXPECT_EQ(db.mSelfIndex, 2);
    EXPECT_EQ(db.mHostIndex, 2);
    EXPECT_EQ(db.mMember[2].mId, 0x1234u);
    EXPECT_EQ(db.mMember[2].mTag, 1u);
    EXPECT_TRUE(db.mMember[2].getFlag<Member::FLAG_SELF>());
    EXPECT_STREQ(db.mMember[2].mName, "me");

    // Without a route to its machine a member is not taken.
    db.addMember(5, infoOf(1, false, true));
    EXPECT_FALSE(db.getMemberFlags(5));
    routeTo(db, 3, 1);
    db.addMember(5, infoOf(1, false, true));
    ASSERT_TRUE(db.getMemberFlags(5));
    EXPECT_EQ(db.mMember[5].mRouteIndex, 3);
    EXPECT_EQ(db.mRoute[3].mMemberIndex, 5);
    EXPECT_EQ(db.mMember[5].mId, transporttest::keyOf(1));
    EXPECT_STREQ(db.mMember[5].mName, "peer");
    EXPECT_EQ(db.mSessionInfo.mMemberNum, 2);
    EXPECT_EQ(db.mSessionInfo.mPrivateMembers, 1);
    EXPECT_EQ(db.mSessionInfo.mPublicMembers, 1);
    // A slot in use, and indexes past the table, are left alone.
    routeTo(db, 4, 2);
    db.addMember(5, infoOf(2));
    EXPECT_EQ(db.mMember[5].mRouteIndex, 3);
    db.addMember(16, infoOf(2));
    db.addMember(-1, infoOf(2));
    EXPECT_FALSE(db.getMemberFlags(16));
    EXPECT_EQ(db.mSessionInfo.mMemberNum, 2);

    // The host flag moves only to a valid slot.
    db.setHost(9);
    EXPECT_FALSE(db.mMember[2].mHost);
    EXPECT_EQ(db.mHostIndex, 2);
    db.setHost(5);
    EXPECT_TRUE(db.mMember[5].mHost);
    EXPECT_EQ(db.mHostIndex, 5);

    db.removeMember(5, infoOf(1, false, true));
    EXPECT_FALSE(db.getMemberFlags(5));
    EXPECT_EQ(db.mSessionInfo.mPrivateMembers, 0);
    EXPECT_EQ(db.mSessionInfo.mPublicMembers, 1);
    EXPECT_EQ(db.findMemberById(0x1234), 2);

    // Reset keeps the key, the results and the routes.
    db.mSessionState = SessionDatabase::STATE_IN_SESSION | SessionDatabase::STATE_LOCKED;
    db.mResultCount = 3;
    db.reset();
    EXPECT_EQ(db.mHostIndex, -1);
    EXPECT_EQ(db.mSelfIndex, -1);
    EXPECT_EQ(db.mSessionState, 0u);
    EXPECT_EQ(db.mSelfKey, 0x1234u);
    EXPECT_EQ(db.mResultCount, 3u);
    EXPECT_EQ(db.mRoute[3].mServiceHandle, 4u);
    EXPECT_EQ(db.mSelfName[0], '\0');
    EXPECT_FALSE(db.getMemberFlags(2));
}

TEST(SessionDatabaseTest, TheRouteKeyRingWrapsAfter128) {
    SessionDatabase db;
    db.resetRouteKeys(0x51);
    EXPECT_TRUE(db.isKnownRouteKey(0x51));
    for (u32 i = 1; i < SessionDatabase::kRouteKeyHistory; ++i) db.addRouteKey(0x1000 + i);
    EXPECT_EQ(db.mRouteKeyNext, 0u);
    EXPECT_TRUE(db.isKnownRouteKey(0x51));
    db.addRouteKey(0x9999);  // over the oldest, the local key
    EXPECT_FALSE(db.isKnownRouteKey(0x51));
    EXPECT_TRUE(db.isKnownRouteKey(0x9999));
    EXPECT_TRUE(db.isKnownRouteKey(0x1001));
    EXPECT_FALSE(db.isKnownRouteKey(0));
}

TEST(SessionDatabaseTest, ResultsAreCopiedCountedAndBoundToTheirViews) {
    SessionDatabase db;
    static VxNetLanSearchResults results;
    results.mCount = 2;
    results.mResults[1].mRecord.mSessionKey.mNonce = 77;
    std::memcpy(results.mResults[1].mSessionName, "HALL", 5);
    db.copyResults(&results);
    EXPECT_EQ(db.mResultCount, 2u);
    EXPECT_EQ(db.mResult[1].mRecord.mSessionKey.mNonce, 77u);
    VxNetSessionAttributes a = {};
    a.mLength = 300;  // more than the block holds
    std::memset(a.mData, 0x5A, sizeof a.mData);
    db.setResultAttributes(1, a);
    db.setResultAttributes(32, a);  // past the table: nothing
    db.setResultAttributes(-1, a);
    EXPECT_EQ(db.mResult[1].mRecord.mAttributeLength, 256);
    EXPECT_EQ(db.mResult[1].mRecord.mAttributes[255], 0x5A);
    const u64 t = 42;
    db.setResultTime(1, &t);
    EXPECT_EQ(db.mResultTime[1], 42u);
    db.setResultTime(1, nullptr);
    EXPECT_EQ(db.mResultTime[1], 0u);
    results.mCount = 40;  // a count past the table
    db.copyResults(&results);
    EXPECT_EQ(db.mResultCount, 32u);
    db.copyResults(nullptr);
    EXPECT_EQ(db.mResultCount, 0u);

    // The list view: count 40 stores 32, a negative count reads as 0.
    VxPropertyList list;
    db.mResultView.registerProperties(&list);
    VxProperty* entries = list.findByName("SearchResultList");
    ASSERT_NE(entries, nullptr);
    EXPECT_TRUE(entries->setCount(40));
    EXPECT_EQ(db.mResultCount, 32u);
    db.mResultCount = static_cast<u32>(-3);
    EXPECT_EQ(entries->getCount(), 0u);
    VxPropertyList entry;
    db.mResultView.mEntry[1].registerProperties(&entry);
    ASSERT_NE(entry.findByName("Name"), nullptr);
    EXPECT_STREQ(db.mResultView.mEntry[1].getName(), "HALL");
}

TEST(SessionDatabaseTest, ViewsShowTheirRecordsAndNothingWithoutOne) {
    nNetwork::SearchFilterListPtr empty;
    VxPropertyList none;
    empty.registerProperties(&none);
    EXPECT_EQ(none.getCount(), 0u);

    VxNetLanSearchParams params = {};
    params.mFilterNum = 2;
    params.mFilters[1] = VxNetLanSearchFilter{5, 3, 9, 1234};
    nNetwork::SearchFilterListPtr view;
    view.bind(reinterpret_cast<u8*>(&params));
    VxPropertyList list;
    view.registerProperties(&list);
    ASSERT_NE(list.findByName("Num"), nullptr);
    EXPECT_EQ(list.findByName("Num")->getU32(), 2u);
    VxPropertyList filter;
    view.mList[1].registerProperties(&filter);
    EXPECT_EQ(filter.findByName("Target")->getU32(), 5u);
    EXPECT_EQ(filter.findByName("Operator")->getU32(), 3u);
    EXPECT_EQ(filter.findByName("Type")->getU32(), 9u);
    EXPECT_EQ(filter.findByName("Value")->getU32(), 1234u);

    VxNetLanSessionRecord record = {};
    record.mSessionKey.mNonce = 0xABCD;
    record.mSessionKey.mHostPort = 10001;
    nNetwork::SessionRecordPtr recordView;
    recordView.bind(&record);
    VxPropertyList shown;
    recordView.registerProperties(&shown);
    EXPECT_EQ(shown.findByName("NONCE")->getU32(), 0xABCDu);
    EXPECT_EQ(shown.findByName("PORT")->getU16(), 10001u);
    VxNetSessionAttributes a = {};
    a.mLength = 3;
    std::memcpy(a.mData, "abc", 3);
    record.mAttributes[200] = 9;
    recordView.mBinary.set(&a);
    EXPECT_EQ(record.mAttributeLength, 3);
    EXPECT_EQ(record.mAttributes[200], 0);  // the block is cleared first
    EXPECT_EQ(std::memcmp(record.mAttributes, "abc", 3), 0);
}

}  // namespace session_database_test
