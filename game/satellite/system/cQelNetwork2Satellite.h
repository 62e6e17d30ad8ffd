#pragma once
// The satellite's game link: searches for the center's session, checks its
// key, joins, takes the center's clock (tag 7), initial settings (tag 8) and
// common block (tag 9), and answers each station word (tag 10) with the
// seat's station block. Messages are taken only from the session's host, at
// their tag's size; others are dropped and counted. A seat whose word has
// not come for a while sends its block again: the loop of block and word is
// what moves the center's common block (the center sends it once every PC
// has sent a block), so one message lost on the way would otherwise hold
// every PC at its title for good. A block sent again while the first was
// only late (a center stalled for seconds) makes two loops; a seat answers
// one word a frame, so that the two words the center then sends back to
// back become one loop again. A session lost once the PC has been linked
// (the center gone, stalled past the session's patience, or restarted) is
// not the end of the link: the seats show row 55, and the link leaves what
// is left of the session and searches for the center's session again,
// without a time-out, keeping the seats' state (the settings of the first
// join stay; the center takes the seats' blocks as they are). Once back in,
// row 55 is cleared and the blocks go up again. A link whose session still
// looks joined but whose center has sent no word for a long time
// (kLostWordFrames) counts as lost too. Before the first link, a search or
// join that runs past its time-out raises row 54 on both seats and goes on
// searching: a center that starts late (a slow start on a busy machine, or
// an operator who switches it on last) is still found, and row 54 goes once
// the link is ready. A session that ends before the first link is searched
// for again in the same way. Frame thread only.

#include "game/common/cQelNetwork2.h"
#include "platform/time/LocalClock.h"

class cQelDataCommonSatellite;
class cQelDataSatellite;

class cQelNetwork2Satellite : public cQelNetwork2 {
    VX_DTI_DECLARE(cQelNetwork2Satellite)

public:
    static constexpr u32 kTimeoutFrames = 1800;
    static constexpr u32 kSearchFrames = 90;
    // Frames without a station word after which the seat's block goes up
    // again (three seconds at the satellite's 30 frames a second).
    static constexpr u32 kWordSilenceFrames = 90;
    // Frames without any station word after which a session that still
    // looks joined counts as lost (thirty seconds at 30 frames a second:
    // longer than the session's own patience with a silent member, which
    // ends the session first wherever it can tell).
    static constexpr u32 kLostWordFrames = 900;
    // Frames between two lines of what a link that is not (or no longer)
    // linked is doing (a minute at 30 frames a second).
    static constexpr u32 kProgressFrames = 1800;
    // The error row of a lost session.
    static constexpr u32 kRowSessionLost = 55;
    // The error row of a first search or join past its time-out.
    static constexpr u32 kRowSearchTimeOut = 54;
    // Seconds from 1970-01-01 00:00 UTC to the link's epoch, 2000-01-01 00:00
    // at UTC+9.
    static constexpr s64 kEpoch = 946652400;

    // The blocks are owned by the caller: the common block (44 bytes), the
    // two station words (8 bytes each) and the two station blocks (152 bytes
    // each), seat 0 (even station) first. The second constructor allocates
    // its own.
    cQelNetwork2Satellite(u8* common, u8* words, u8* blocks);
    cQelNetwork2Satellite();
    ~cQelNetwork2Satellite() override;

    // The seat data the initial settings restore (any may be null).
    void setSeatData(cQelDataCommonSatellite* common, cQelDataSatellite* seatA, cQelDataSatellite* seatB);

    void raiseError(u32 row) override;
    void reset() override;
    void registerHandlers() override;
    void prepareSession() override;
    // Every frame of the session steps before the link is ready: counts
    // the wait and, once every kProgressFrames, tells what the link does.
    void noteWaitFrame();
    void enterSession() override { joinSession(); }
    void pollSession() override { pollSearch(); }
    void checkReady() override;
    void runLinked() override;
    u32 getTimeoutFrames() const override { return kTimeoutFrames; }
    void onSearchDone(bool ok) override;
    void onJoinDone(bool ok) override;
    void onDisconnect() override;
    void onMembersChanged() override { readMemberVersions(); }

    void joinSession();
    void pollSearch();
    void sendStationBlocks();
    // The session is gone (why: for the log). Before the first link the
    // link fails as it always did; after it, the link searches again.
    void loseSession(const char* why);
    // Searching again after a loss, not yet back.
    bool isRelinking() const { return mRelinking != 0; }
    // The first search or join ran past its time-out (row 54) and goes on.
    bool hasSearchTimedOut() const { return mSearchTimedOut != 0; }
    // Times the link has been back after a loss.
    u32 getRelinks() const { return mRelinks; }

    // The handlers of tags 7-10 (sender: the member number).
    void onSystemMessage(s32 sender, const u8* data, u32 size);
    void onInitialSettings(s32 sender, const u8* data, u32 size);
    void onCommonBlock(s32 sender, const u8* data, u32 size);
    void onStationWord(s32 sender, const u8* data, u32 size);

    // Sets the PC's clock (the seconds as given); false when it could not.
    static bool setLocalClock(const platform::CalendarTime& time);

    u8* getCommonBlock() const { return mpCommon; }
    u8* getStationWord(u32 seat) const { return mpWords + 8 * (seat & 1); }
    u8* getStationBlock(u32 seat) const { return mpBlocks + 152 * (seat & 1); }
    // The PC's first station (2 (pc - 1)); 0 without a PC number.
    u32 getStationA() const;
    // Messages dropped: from another member, of a wrong length, or a word
    // for a station this PC does not serve.
    u32 getDropped() const { return mDropped; }

    u32 mSearchCountdown = 0;
    u8 mSettingsReceived = 0;
    u8 mBlocksSent = 0;
    u16 mLastSystemCode = 0;
    u32 mWordSilence[2] = {};  // frames since each seat's last word
    u32 mLinkFrame = 0;  // frames run linked
    u32 mAnsweredAt[2] = {~0u, ~0u};  // the frame of each seat's last answer
    u32 mLinkSilence = 0;  // frames linked since the last station word of either seat
    u8 mLinkedOnce = 0;  // the link has been ready at least once
    u8 mRelinking = 0;
    u8 mSessionLost = 0;  // the session told of its end; the next frame searches again
    u32 mRelinks = 0;
    u8 mSearchTimedOut = 0;  // row 54 raised before the first link; cleared when it comes
    u32 mEarlyLosses = 0;  // sessions that ended before the first link
    // Since the link was last ready (or started): frames waited, searches
    // started, searches that found the center's session, joins started and
    // sessions that ended without a link.
    u32 mWaitFrames = 0;
    u32 mSearches = 0;
    u32 mSearchesFound = 0;
    u32 mJoins = 0;
    u32 mSessionsEnded = 0;

protected:
    s32 listenerList(u32 station) const override { return static_cast<s32>(station & 1); }
    // Sends one message to a member with the link's flags; tests catch it.
    virtual bool sendTo(s32 member, u32 tag, const u8* data, u32 size);
    // Starts a search for the center's session.
    virtual bool search();

private:
    bool fromHost(s32 sender, u32 size, u32 expected);

    u8* mpCommon = nullptr;
    u8* mpWords = nullptr;
    u8* mpBlocks = nullptr;
    bool mOwnsBlocks = false;
    cQelDataCommonSatellite* mpCommonData = nullptr;
    cQelDataSatellite* mpSeat[2] = {};
    u32 mDropped = 0;
};
