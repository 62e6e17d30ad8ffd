#pragma once
// The game link's base, shared by the satellite and the center: the session
// settings (search key list and filter list), the per-frame state machine
// (network context boot, then the session steps 0, 1 and 10, then the
// linked phase), the 24-byte session key, the table of the members' program
// and board versions, the per-station listener lists and the shared-memory
// node that replicates the game's records once the session is up. Each
// program's variant fills the steps in. Frame thread only.

#include "engine/core/VxObject.h"

namespace nNetwork {
class Session;
}
namespace nQelNetwork {
class cQelListener;
}
class cQelNetworkSharedMemory;

class cQelNetwork2 : public VxObject {
    VX_DTI_DECLARE(cQelNetwork2)

public:
    static constexpr u32 kKeySize = 24;
    static constexpr u32 kSearchKeyListSize = 80;
    static constexpr u32 kSearchFilterListSize = 152;
    static constexpr u32 kSearchValue = 13744;
    static constexpr u32 kBuildNumber = 278;
    static constexpr u32 kLists = 6;
    static constexpr u32 kListeners = 16;
    static constexpr u32 kPcs = 4;
    static constexpr u32 kVersionSize = 6;
    // Message tags on the session.
    static constexpr u32 TAG_SYSTEM = 7, TAG_SETTINGS = 8, TAG_COMMON = 9, TAG_STATION = 10;
    static constexpr u32 SEND_FLAGS = 0x10;
    static constexpr u32 TARGET_OTHERS = 0xC0;
    // Session steps.
    static constexpr s32 STEP_PREPARE = 0, STEP_ENTER = 1, STEP_POLL = 10;
    // The session as the link sees it.
    static constexpr s32 SESSION_NONE = 0, SESSION_SEARCHING = 1, SESSION_CONNECTED = 2;
    // The session driver's four transfer limits.
    static const u32 kTransferLimits[4];

    cQelNetwork2();
    // Stops the link.
    ~cQelNetwork2() override;

    // ---- The variant's steps (empty here) ----
    virtual void raiseError(u32 row);
    virtual void reset() {}
    virtual void registerHandlers() {}
    virtual void prepareSession() {}
    virtual void enterSession() {}
    virtual void pollSession() {}
    virtual void checkReady() {}
    virtual void runLinked() {}
    virtual u32 getTimeoutFrames() const { return 0; }
    virtual void onSessionOpened(bool ok) { (void)ok; }
    virtual void onSearchDone(bool ok) { (void)ok; }
    virtual void onJoinDone(bool ok) { (void)ok; }
    virtual void onMemberState(bool ok, bool flag) { (void)ok, (void)flag; }
    virtual void onMemberLeft(s32 member) { (void)member; }
    virtual void onDisconnect() {}
    virtual void onMembersChanged() {}

    // reset, the session's settings, the handlers, then the shared-memory
    // node and its record groups (after the session: the shared memory
    // starts only once one exists). False without a network system or
    // when no session can be had.
    bool start();
    // Shuts the node down, leaves the session alone but for the listener,
    // lets the network system delete its sessions and stop its context.
    // The state flags and the step stay.
    void stop();
    // Once a frame.
    void update();

    // ---- Session key ----
    // PC number (the center puts 0), build number, the two board version
    // texts (5 characters, zero after the first zero; null gives zeros) and
    // the button byte.
    void setSessionKey(u8 pc, u32 build, const char* board1, const char* board2, u8 buttons);
    const u8* getSessionKey() const { return mSessionKey; }
    // The found key is 24 bytes and its bytes 0-11 (tag, version, build)
    // equal this PC's.
    bool isSameVersion(const u8* key, u32 size) const;

    // ---- Session settings ----
    static void buildSearchKeyList(u8* out);
    static void buildSearchFilterList(u8* out);
    // Creates the session when there is none, writes the two lists, the
    // self-buffering of the game's tags and registers the listener.
    bool configureSession();
    void setTransferLimits();

    // ---- Members ----
    // Sets versions read; every present member's key gives its versions by
    // its PC number (0 the center, 1-3 the satellites, others skipped).
    void readMemberVersions();
    const char* getProgramVersion(u32 pc) const { return pc < kPcs ? mProgramVersion[pc] : ""; }
    const char* getCenterBoardVersion1() const { return mBoardVersion[0]; }
    const char* getCenterBoardVersion2() const { return mBoardVersion[1]; }
    // The board version of a satellite PC (1-3).
    const char* getBoardVersion(u32 pc) const { return pc >= 1 && pc <= 3 ? mBoardVersion[pc + 1] : ""; }
    bool isPcConnected(u32 pc) const;

    // ---- Listeners ----
    // False (no change) for a null listener, one listed already, a full
    // list or no list of that number.
    bool addStationListener(u32 station, nQelNetwork::cQelListener* listener);
    void removeStationListener(u32 station, nQelNetwork::cQelListener* listener);
    nQelNetwork::cQelListener* getStationListener(u32 list, u32 place) const {
        return list < kLists && place < kListeners ? mListeners[list][place] : nullptr;
    }

    bool hasFailed() const { return mFailed != 0; }
    bool areVersionsRead() const { return mVersionsRead != 0; }
    // The record groups' per-frame step.
    void updateRecordGroups();

    // The network context's state (4 running, 6 failed, 7 closed).
    virtual s32 contextState() const;
    // The session of slot 0, or null.
    nNetwork::Session* session() const;
    // 0 none, 1 searching (or getting there), 2 connected.
    s32 sessionState() const;
    s32 hostIndex() const;
    s32 selfIndex() const;
    cQelNetworkSharedMemory* getNode() const { return mpNode; }
    // A present member's 24-byte key (its member name), or null.
    const u8* memberKey(s32 member) const;

    u8 mErrorRaised = 0;
    u8 mBooted = 0;
    u8 mJoined = 0;
    u8 mVersionsRead = 0;
    u8 mBootRequested = 0;
    u8 mReady = 0;
    u8 mFailed = 0;
    s32 mStep = STEP_PREPARE;
    u8 mSessionKey[kKeySize] = {};
    u32 mFrameCounter = 0;
    char mProgramVersion[kPcs][kVersionSize] = {};
    char mBoardVersion[5][kVersionSize] = {};

protected:
    using HandlerFn = void (*)(cQelNetwork2* link, s32 sender, const u8* data, u32 size);
    // Registers fn for the tag with the network system (removed by stop).
    bool registerHandler(u32 tag, HandlerFn fn);
    // The list of a station argument; -1 for none.
    virtual s32 listenerList(u32 station) const { return station < kLists ? static_cast<s32>(station) : -1; }
    // Notifies every listener of the list.
    void notifyListeners(u32 list);

    nQelNetwork::cQelListener* mListeners[kLists][kListeners] = {};

private:
    class Listener;
    class Handler;
    void dropHandler(u32 tag);
    Listener* mpListener = nullptr;
    Handler* mpHandlers[16] = {};
    cQelNetworkSharedMemory* mpNode = nullptr;
};
