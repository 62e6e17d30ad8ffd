#pragma once
// The center's game link: hosts the session, numbers the satellite PCs
// (1-3) and finds two claiming one number, reacts to a PC that leaves,
// sends the clock and each PC's initial settings, takes every station block
// and answers it with the station word, sends the common block once per
// exchange cycle and answers for the stations of a missing PC. A PC lost
// once the game runs is answered for the same way, so the center goes on
// with the PCs it has; when it comes back, or when a PC that never came
// before the center went on joins late, it gets the clock and its settings,
// and its own answers count from the next game on (the game counter of the
// common block moves). Messages are
// outside bytes: a station block is taken only at its size from an in-use
// satellite whose PC serves that station; others are dropped and counted.
// Frame thread only.

#include "game/center/records/cQelCenterRecordWriter.h"
#include "game/common/cQelNetwork2.h"

class cQelDataCenter;

class cQelNetwork2Center : public cQelNetwork2 {
    VX_DTI_DECLARE(cQelNetwork2Center)

public:
    static constexpr u32 kTimeoutFrames = 3600;
    static constexpr u32 kMembers = 4;
    static constexpr u32 kStations = 6;
    static constexpr s64 kEpoch = 946652400;

    struct Entry {
        u8 inUse;
        u8 centerAnswers;
        u8 lost;
        u8 blockSeen;
        u8 pcNumber;
        u8 presence;
    };

    // The blocks are the caller's: the common block (44 bytes), the six
    // station blocks (152 bytes each) and the six words (8 bytes each). The
    // second constructor allocates its own.
    cQelNetwork2Center(u8* common, u8* blocks, u8* words);
    cQelNetwork2Center();
    ~cQelNetwork2Center() override;

    // The link data the initial settings are packed from. Each station's
    // first block to this center gives the data its counters' base
    // (cQelDataCenter::takeCounterBase), as it comes or, when it came
    // before the data, here.
    void setDataCenter(cQelDataCenter* data);

    void raiseError(u32 row) override;
    void reset() override;
    void registerHandlers() override;
    void enterSession() override { hostSession(); }
    void pollSession() override { pollMembers(); }
    void checkReady() override { startCycle(); }
    void runLinked() override { runCycle(); }
    u32 getTimeoutFrames() const override { return kTimeoutFrames; }
    void onSessionOpened(bool) override { markOwnEntry(); }
    void onMemberState(bool ok, bool flag) override {
        if (ok && flag) assignIds();
    }
    void onMemberLeft(s32 member) override;
    void onMembersChanged() override { readMemberVersions(); }

    void hostSession();
    void markOwnEntry();
    void pollMembers();
    void assignIds();
    void startCycle();
    void runCycle();
    void sendSystemMessage(u8 kind, u16 code);
    void sendClockAndSettings();
    // The clock to all, and one PC's initial settings to its member.
    void sendClock();
    void sendSettings(s32 member);
    // A lost PC's member found in the session again is taken back (its
    // entry moves to the member's place when that differs).
    void takeBackMembers();
    // The link answers for the station's PC: no PC behind it, or lost and
    // not yet back in a game of its own.
    bool isAnsweredFor(u32 station) const;
    void answerForStation(u32 s);
    // The tag-10 handler.
    void onStationBlock(s32 member, const u8* data, u32 size);

    bool isNumbered() const { return mNumbered != 0; }
    bool isSharedMemoryIdle() const;
    // Once: the records are loaded from the center data, the exchange may
    // start.
    void loadRecords(u8* centerData);
    // The records filled from the block before the first member joins.
    void primeRecords(u8* centerData);
    // Every frame: records and center data kept in step.
    void syncRecords(u8* centerData);
    cQelCenterRecordWriter& getRecordWriter() { return mRecords; }

    const Entry& getEntry(u32 i) const { return mMembers[i < kMembers ? i : 0]; }
    u8* getCommonBlock() const { return mpCommon; }
    u8* getStationBlock(u32 s) const { return mpStationBlocks + 152 * (s < kStations ? s : 0); }
    u8* getStationWord(u32 s) const { return mpStationWords + 8 * (s < kStations ? s : 0); }
    const u8* getSystemMessage() const { return mSystemMessage; }
    // Station blocks dropped (size, sender or station).
    u32 getDropped() const { return mDropped; }
    // Whether a station block of the PC (1-3) has been taken in since the
    // link started. Unlike an entry's blockSeen, which the next exchange
    // cycle clears (in the frame the block that closes a cycle arrives), it
    // stays set.
    bool hasBlockFrom(u32 pc) const { return pc >= 1 && pc <= 3 && mBlockFrom[pc]; }
    // Whether the PC (1-3) was taken in and is lost now: gone from the
    // session, not yet back in it.
    bool isPcLost(u32 pc) const;

    u8 mSystemMessage[8] = {};
    Entry mMembers[kMembers] = {};
    u8 mNumbered = 0;
    u8 mStarted = 0;
    u8 mCommonSent = 0;
    u8 mPc3Option = 0;
    // Per member place: the game counter when its lost PC came back, -1
    // while none has.
    s16 mBackAtGame[kMembers] = {-1, -1, -1, -1};

protected:
    // Sends one message with the link's flags; tests catch it.
    virtual bool sendTo(u32 target, u32 tag, const u8* data, u32 size);
    // Whether the member is in the session now (tests set members by hand).
    virtual bool isPresent(s32 member) const;
    // Whether the member's key has arrived (it announced its entry).
    virtual bool hasKey(s32 member) const;

private:
    void clearEntry(Entry& e);
    void stopLink();
    // A PC lost after the versions were read: its stations' blocks are
    // reset, no stale state of it counts.
    void takeOverLostPc(Entry& e);
    // The session open while a PC is away, locked otherwise.
    void syncSessionLock();
    // A place whose PC is away: lost and not back yet, or answered for by
    // the link because its PC never came.
    bool isAwayPlace(u32 i) const;

    u8* mpCommon = nullptr;
    u8* mpStationBlocks = nullptr;
    u8* mpStationWords = nullptr;
    bool mOwnsBlocks = false;
    cQelDataCenter* mpData = nullptr;
    u32 mDropped = 0;
    u8 mBlockFrom[4] = {};  // by PC number
    // Each station's first block since the link started, while no data
    // has taken it as its base.
    u8 mFirstBlock[kStations][152] = {};
    u8 mFirstSeen[kStations] = {};
    u8 mSettings[236] = {};
    cQelCenterRecordWriter mRecords;
};
