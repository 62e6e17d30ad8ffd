#include "game/satellite/system/cQelNetwork2Satellite.h"

#include <time.h>

#include <cstdio>
#include <cstring>

#include "engine/network/Match.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/sNetwork.h"
#include "game/common/QelLinkCodec.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/system/sQelErrorSystem.h"

VX_DTI_DEFINE(cQelNetwork2Satellite, cQelNetwork2, 0);

using nNetwork::Session;
using nNetwork::SessionDatabase;
using namespace qelLink;

namespace {

constexpr u32 kSystemSize = 8;

// The link's reset of the common block: mode 255, entry list empty, the
// flag word keeping bit 15, the rest of bytes 1-38 and the overrun word 0;
// byte 39 stays.
void resetCommon(u8* c) {
    const u32 kept = rd16(c, com::kFlags) & 0x8000u;
    const u8 byte39 = c[39];
    std::memset(c, 0, kCommonBlockSize);
    c[com::kMode] = 0xFF;
    for (u32 i = 0; i < 10; ++i) c[com::kEntryList + i] = 0xFF;
    wr16(c, com::kFlags, kept);
    c[39] = byte39;
}

}  // namespace

cQelNetwork2Satellite::cQelNetwork2Satellite(u8* common, u8* words, u8* blocks)
    : mpCommon(common), mpWords(words), mpBlocks(blocks) {}

cQelNetwork2Satellite::cQelNetwork2Satellite()
    : mpCommon(new u8[kCommonBlockSize]()), mpWords(new u8[2 * kStationWordSize]()),
      mpBlocks(new u8[2 * kStationBlockSize]()), mOwnsBlocks(true) {}

cQelNetwork2Satellite::~cQelNetwork2Satellite() {
    stop();
    if (!mOwnsBlocks) return;
    delete[] mpCommon;
    delete[] mpWords;
    delete[] mpBlocks;
}

void cQelNetwork2Satellite::setSeatData(cQelDataCommonSatellite* common, cQelDataSatellite* seatA,
                                        cQelDataSatellite* seatB) {
    mpCommonData = common;
    mpSeat[0] = seatA;
    mpSeat[1] = seatB;
}

u32 cQelNetwork2Satellite::getStationA() const {
    const u8 pc = mSessionKey[12];
    return pc >= 1 && pc <= 3 ? 2u * (pc - 1u) : 0u;
}

// ---- Steps ----

void cQelNetwork2Satellite::raiseError(u32 row) {
    mErrorRaised = 1;
    if (sQelErrorSystem* errors = sQelErrorSystem::getInstance()) {
        errors->raiseError(getStationA(), row);
        errors->raiseError(getStationA() + 1, row);
    }
}

void cQelNetwork2Satellite::reset() {
    resetCommon(mpCommon);
    for (u32 seat = 0; seat < 2; ++seat) {
        u8* w = getStationWord(seat);
        w[word::kFlags] = static_cast<u8>(w[word::kFlags] & ~3u);
        wr16(w, word::kPremiumA, 0);
        wr32(w, word::kEmergency, 0x00005A00u);
        resetStationBlock(getStationBlock(seat));
    }
    std::memset(mListeners, 0, sizeof mListeners);
}

void cQelNetwork2Satellite::registerHandlers() {
    registerHandler(TAG_SYSTEM, [](cQelNetwork2* l, s32 from, const u8* d, u32 n) {
        static_cast<cQelNetwork2Satellite*>(l)->onSystemMessage(from, d, n);
    });
    registerHandler(TAG_SETTINGS, [](cQelNetwork2* l, s32 from, const u8* d, u32 n) {
        static_cast<cQelNetwork2Satellite*>(l)->onInitialSettings(from, d, n);
    });
    registerHandler(TAG_COMMON, [](cQelNetwork2* l, s32 from, const u8* d, u32 n) {
        static_cast<cQelNetwork2Satellite*>(l)->onCommonBlock(from, d, n);
    });
    registerHandler(TAG_STATION, [](cQelNetwork2* l, s32 from, const u8* d, u32 n) {
        static_cast<cQelNetwork2Satellite*>(l)->onStationWord(from, d, n);
    });
}

void cQelNetwork2Satellite::prepareSession() {
    noteWaitFrame();
    if (Session* s = session()) s->mDriver.mCanHost = false;
}

void cQelNetwork2Satellite::noteWaitFrame() {
    if (++mWaitFrames % kProgressFrames != 0) return;
    // A search that goes round without an end says so now and then: what
    // the session is doing and what the rounds came to.
    Session* s = session();
    const VxNetFatal failure = s ? s->mLastError : VxNetFatal{0, 0, 0};
    std::printf("link: stations %u and %u still %s the center's session after %u s (session state %d, %u searches, "
                "%u found it, %u joins, %u sessions ended before the link, last failure %08x cause %d)\n",
                static_cast<unsigned>(getStationA()), static_cast<unsigned>(getStationA() + 1),
                mJoined ? "joining" : "searching for", static_cast<unsigned>(mWaitFrames / 30),
                s ? static_cast<int>(s->getDriverState()) : -1, static_cast<unsigned>(mSearches),
                static_cast<unsigned>(mSearchesFound), static_cast<unsigned>(mJoins),
                static_cast<unsigned>(mSessionsEnded), static_cast<unsigned>(failure.mNo),
                static_cast<int>(failure.mCause));
    std::fflush(stdout);
}

void cQelNetwork2Satellite::joinSession() {
    noteWaitFrame();
    if (Session* s = session()) {
        char name[Session::kNameSize] = {};
        std::memcpy(name, mSessionKey, kKeySize);
        s->setSelfName(name);
    }
    mSearchCountdown = 0;
}

void cQelNetwork2Satellite::pollSearch() {
    noteWaitFrame();
    const s32 state = sessionState();
    if (state == SESSION_NONE) {
        loseSession("the search ended");
        return;
    }
    if (state == SESSION_CONNECTED) {
        Session* s = session();
        if (s && s->getDatabase()->isInSession()) mJoined = 1;
        return;
    }
    // Searching again after a loss has no time-out: the center may be away
    // for minutes (stalled, or starting again). Before the first link the
    // time-out shows row 54, and the search goes on: the center may still
    // be starting.
    if (mFrameCounter >= getTimeoutFrames() && !mRelinking && !mSearchTimedOut) {
        raiseError(kRowSearchTimeOut);
        mSearchTimedOut = 1;
        std::printf("link: no center's session after %u frames: stations %u and %u show error 54 and go on "
                    "searching\n",
                    static_cast<unsigned>(getTimeoutFrames()), static_cast<unsigned>(getStationA()),
                    static_cast<unsigned>(getStationA() + 1));
        std::fflush(stdout);
    }
    // A search now and then every 90 frames.
    if (mSearchCountdown > 1) {
        --mSearchCountdown;
        return;
    }
    if (search()) ++mSearches;
    mSearchCountdown = kSearchFrames;
}

bool cQelNetwork2Satellite::search() {
    Session* s = session();
    return s && s->startSearch();
}

void cQelNetwork2Satellite::onSearchDone(bool) {
    Session* s = session();
    SessionDatabase* db = s ? s->getDatabase() : nullptr;
    if (!db || db->mResultCount == 0 || mFailed || mJoined) return;
    const VxNetLanSessionRecord& found = db->mResult[0].mRecord;
    const s32 length = found.mAttributeLength;
    // A host whose key never arrived (its answer lost on the way) has shown
    // no version yet: the next search asks again.
    if (length == 0) return;
    const bool fits = length >= 0 && length <= static_cast<s32>(sizeof found.mAttributes);
    if (!fits || !isSameVersion(found.mAttributes, static_cast<u32>(length))) {
        raiseError(52);
        mFailed = 1;
        return;
    }
    ++mSearchesFound;
    // The join gets a fresh time-out.
    if (s->selectSearchResult(0) && s->join()) ++mJoins;
    mFrameCounter = 0;
}

void cQelNetwork2Satellite::onJoinDone(bool) {
    Session* s = session();
    if (nNetwork::Match* match = s ? s->getMatch() : nullptr) match->setEntry();
}

void cQelNetwork2Satellite::onDisconnect() {
    // Before the first link a lost session is only searched for again (the
    // time-out's row 54 tells of a center not found): row 55 would stop the
    // stations at their title.
    if (mLinkedOnce) raiseError(kRowSessionLost);
    // The session is torn down in the link's own frame, not inside its
    // notification.
    mSessionLost = 1;
}

void cQelNetwork2Satellite::loseSession(const char* why) {
    if (mFailed) return;
    // Never linked: the stations have no state of the center's to lose, and
    // the search starts again (the time-out's row 54 says the center is not
    // found). Once linked, row 55 says the session is lost.
    const bool linked = mLinkedOnce != 0;
    const bool first = !mRelinking;
    if (!mReady) ++mSessionsEnded;
    if (!linked) {
        if (mEarlyLosses++ == 0) {
            std::printf("link: the center's session ended before the first link (%s): stations %u and %u search for it "
                        "again\n",
                        why, static_cast<unsigned>(getStationA()), static_cast<unsigned>(getStationA() + 1));
            std::fflush(stdout);
        }
    } else {
        raiseError(kRowSessionLost);
    }
    if (linked && first) {
        std::printf("link: the center's session is lost (%s): stations %u and %u show error %u and search for "
                    "it again\n",
                    why, static_cast<unsigned>(getStationA()), static_cast<unsigned>(getStationA() + 1),
                    static_cast<unsigned>(kRowSessionLost));
        std::fflush(stdout);
    }
    if (Session* s = session()) {
        // Every other member went with the session: whoever keeps members
        // (the shared-memory node, the tag checker) hears each leave before
        // the session is closed.
        if (SessionDatabase* db = s->getDatabase()) {
            const VxNetMemberInfo none = {};
            for (s32 m = 0; m < static_cast<s32>(SessionDatabase::kMembers); ++m) {
                const nNetwork::Member* member = db->getMember(m);
                if (m == db->mSelfIndex || !member || !member->mValid) continue;
                s->getTagChecker().onMemberLeave(m);
                s->notifyAlways([&](nNetwork::SessionListener* l) { l->onMemberLeave(m, &none); });
            }
        }
        s->close();
    }
    mJoined = 0;
    mReady = 0;
    mBlocksSent = 0;
    mSessionLost = 0;
    mStep = STEP_PREPARE;
    // Before the first link the time-out keeps counting, so that a session
    // that keeps ending still shows row 54 in its time.
    if (linked) mFrameCounter = 0;
    mSearchCountdown = 0;
    mLinkSilence = 0;
    for (u32 seat = 0; seat < 2; ++seat) {
        mWordSilence[seat] = 0;
        mAnsweredAt[seat] = ~0u;
    }
    mRelinking = linked ? 1 : 0;
}

void cQelNetwork2Satellite::checkReady() {
    noteWaitFrame();
    if (sessionState() == SESSION_NONE || mSessionLost) {
        loseSession("the session ended before the link was ready");
        return;
    }
    if (!mSettingsReceived || !mVersionsRead) return;
    mReady = 1;
    mLinkedOnce = 1;
    mLinkSilence = 0;
    mWaitFrames = mSearches = mSearchesFound = mJoins = mSessionsEnded = 0;
    if (mSearchTimedOut) {
        // Found after the time-out: row 54 goes.
        mSearchTimedOut = 0;
        if (sQelErrorSystem* errors = sQelErrorSystem::getInstance()) {
            errors->clearNetworkError(getStationA(), kRowSearchTimeOut);
            errors->clearNetworkError(getStationA() + 1, kRowSearchTimeOut);
        }
        std::printf("link: the center's session found after the time-out: stations %u and %u go on\n",
                    static_cast<unsigned>(getStationA()), static_cast<unsigned>(getStationA() + 1));
        std::fflush(stdout);
    }
    if (!mRelinking) return;
    // Back: the seats' own loss is over.
    mRelinking = 0;
    ++mRelinks;
    if (sQelErrorSystem* errors = sQelErrorSystem::getInstance()) {
        errors->clearNetworkError(getStationA(), kRowSessionLost);
        errors->clearNetworkError(getStationA() + 1, kRowSessionLost);
    }
    std::printf("link: back in the center's session: stations %u and %u go on\n", static_cast<unsigned>(getStationA()),
                static_cast<unsigned>(getStationA() + 1));
    std::fflush(stdout);
}

void cQelNetwork2Satellite::sendStationBlocks() {
    if (mBlocksSent) return;
    mBlocksSent = 1;
    for (u32 seat = 0; seat < 2; ++seat) {
        mWordSilence[seat] = 0;
        sendTo(hostIndex(), TAG_STATION, getStationBlock(seat), kStationBlockSize);
    }
}

void cQelNetwork2Satellite::runLinked() {
    ++mLinkFrame;
    if (mSessionLost || sessionState() != SESSION_CONNECTED || hostIndex() < 0) {
        loseSession("the session ended");
        return;
    }
    if (++mLinkSilence >= kLostWordFrames) {
        loseSession("no word from the center");
        return;
    }
    if (!mBlocksSent) {
        sendStationBlocks();
        return;
    }
    for (u32 seat = 0; seat < 2; ++seat) {
        if (++mWordSilence[seat] < kWordSilenceFrames) continue;
        mWordSilence[seat] = 0;
        sendTo(hostIndex(), TAG_STATION, getStationBlock(seat), kStationBlockSize);
    }
}

bool cQelNetwork2Satellite::sendTo(s32 member, u32 tag, const u8* data, u32 size) {
    Session* s = session();
    if (!s || member < 0) return false;
    return s->send(data, size, static_cast<u32>(member), SEND_FLAGS, tag);
}

// ---- Messages ----

bool cQelNetwork2Satellite::fromHost(s32 sender, u32 size, u32 expected) {
    if (sender < 0 || sender != hostIndex() || size != expected) {
        ++mDropped;
        return false;
    }
    return true;
}

void cQelNetwork2Satellite::onSystemMessage(s32 sender, const u8* data, u32 size) {
    if (!data || !fromHost(sender, size, kSystemSize)) return;
    const u32 time = rd32(data, 0);
    const u8 kind = data[4];
    const u16 code = rd16(data, 6);
    if (kind != 0) {
        mLastSystemCode = code;
        if (kind == 1) {
            raiseError(53);
            mFailed = 1;
        } else if (kind == 4 && code >= 56 && code <= 58) {
            // Only the rows of a lost PC: any other code is only stored.
            raiseError(code);
            mFailed = 1;
        }
        return;
    }
    if (time == 0) return;
    const s64 unix = static_cast<s64>(time) + kEpoch;
    if (unix == platform::wallClockSeconds()) return;
    const time_t t = static_cast<time_t>(unix);
    struct tm local = {};
    if (!localtime_r(&t, &local)) return;
    platform::CalendarTime c;
    c.year = local.tm_year + 1900;
    c.month = local.tm_mon + 1;
    c.day = local.tm_mday;
    c.hour = local.tm_hour;
    c.minute = local.tm_min;
    // With its seconds: set to the whole minute, the clock would be up to
    // 59 seconds behind the center and be set again by every message.
    c.second = local.tm_sec;
    setLocalClock(c);  // a failure is silent: the next time tries again
}

bool cQelNetwork2Satellite::setLocalClock(const platform::CalendarTime& time) { return platform::setLocalClock(time); }

void cQelNetwork2Satellite::onInitialSettings(s32 sender, const u8* data, u32 size) {
    if (!data || !fromHost(sender, size, kInitialSettingsSize) || mSettingsReceived) return;
    if (mpCommonData) mpCommonData->decodeInitialSettings(data, size);
    for (cQelDataSatellite* seat : mpSeat)
        if (seat) seat->decodeSeatMessage(data, size);
    mSettingsReceived = 1;
}

void cQelNetwork2Satellite::onCommonBlock(s32 sender, const u8* data, u32 size) {
    if (!data || !fromHost(sender, size, kCommonBlockSize)) return;
    std::memcpy(mpCommon, data, kCommonBlockSize);
}

void cQelNetwork2Satellite::onStationWord(s32 sender, const u8* data, u32 size) {
    if (!data || !fromHost(sender, size, kStationWordSize)) return;
    // Only a station this PC serves: another's word is not written over a seat.
    const u8 station = data[word::kStation];
    const u8 pc = mSessionKey[12];
    if (station >= kStationCount || pc < 1 || pc > 3 || station / 2u != pc - 1u) {
        ++mDropped;
        return;
    }
    const u32 seat = station & 1u;
    mWordSilence[seat] = 0;
    mLinkSilence = 0;
    std::memcpy(getStationWord(seat), data, kStationWordSize);
    // The code names the seat's last batch when the store holds that one.
    if (mpSeat[seat])
        mpSeat[seat]->setStoredMedalBatch(decodeBatchCode(getStoredBatchCode(data), mpSeat[seat]->getMedalBatch()));
    notifyListeners(seat);
    if (mAnsweredAt[seat] == mLinkFrame) return;  // a second loop's word: this frame's block answers it
    mAnsweredAt[seat] = mLinkFrame;
    sendTo(sender, TAG_STATION, getStationBlock(seat), kStationBlockSize);
}
