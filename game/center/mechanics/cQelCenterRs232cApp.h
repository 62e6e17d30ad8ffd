#pragma once
// The protocol of the center's two I/O boards. The center and a board take
// turns: the center sends one frame of command lines, the board answers
// with one frame of report lines, and the next frame goes out when the
// answer has arrived or 60 updates have passed without one.
//
//   center to board   "/S\r\n" {NAME:hex,hex\r\n} "/E\r\n" ETX
//                     "/V\r\n/E\r\n" (version request, until identified)
//                     ":Data form is BAD.\r\n" (before the next frame,
//                     after a frame with an ETX but without the outline)
//   board to center   "/S" ... report lines "NAME:hex,..." ... "/E" ETX;
//                     a "V:" line is the version record: name, version and
//                     a number, each ended by a line break
//
// A command with values other than (0, 0) is repeated in every frame until
// the board echoes its first two values; afterwards its record polls with
// (0, 0) and every answer is stored. Each board object sends only its own
// port's commands: cQelCenterRs232cAppCOM1 the turntable, speed, meter,
// error and stirring commands, cQelCenterRs232cAppCOM2 the lucky device,
// lamps, error and pocket-event commands.

#include "game/center/mechanics/cQelCenterRs232cAppBase.h"

class cQelCenterRs232cApp : public cQelCenterRs232cAppBase {
    VX_DTI_DECLARE(cQelCenterRs232cApp)

public:
    enum Command : u32 {
        CMD_KR = 0,  // turntable operation
        CMD_KS,  // turntable level
        CMD_ME,  // meter
        CMD_SW,  // board 1 switch report
        CMD_DB,
        CMD_E1,  // error exchange with board 1
        CMD_KM,  // stirring device
        CMD_KX,  // lucky lifters and cover
        CMD_LX,  // lamps
        CMD_SX,  // board 2 switch report
        CMD_DX,  // board 2 data
        CMD_E2,  // error exchange with board 2
        CMD_BX,  // ball-in-pocket events
        CMD_COUNT
    };

    static constexpr u32 kReplyWaitUpdates = 60;
    static constexpr u32 kTimeoutLimit = 5;  // one more in a row and the link is down
    static constexpr u32 kBoardNameSize = 40;
    static constexpr u32 kBoardVersionSize = 10;
    static constexpr u32 kHistorySize = 70;
    static constexpr u32 kPocketQueueSize = 20;
    static constexpr u32 kNoSequence = 16;
    static constexpr u8 kNoPocket = 0xFF;
    static constexpr u32 kMainPockets = 18;
    static constexpr u32 kLuckyPockets = 3;
    static constexpr u32 kSwitchInvertMask = 0x36360000u;
    static constexpr u32 kLuckySensorMask = (1u << 19) | (1u << 22) | (1u << 25);

    // One command's request, transmission state and the board's last answer.
    struct cCommand {
        bool mPending;
        bool mSent;
        bool mOnRequest;
        bool mStopped;
        s32 mRequest[5];
        s32 mInFlight[5];
        bool mReceived;
        s32 mReply[5];
    };

    // The pocket data of the running game (kept by the COM2 object). The
    // mechanics state reads and changes these fields directly.
    struct cPocketData {
        u32 mBallsInPockets;  // also the history length
        u8 mHistory[kHistorySize];
        u8 mLuckyEntered;  // bits 0-2
        u32 mLaunched;  // highest launched count reported this game
        bool mUnexpected;
        u8 mUnexpectedPocket;
        bool mExtraBallMode;
        u32 mExtraBalls;
        u32 mExtraBallSnapshot;
        u8 mQueue[kPocketQueueSize];
        u32 mQueueRead;
        u32 mQueueWrite;
        u32 mQueueCount;
        u8 mLuckyQueued;  // bits 0-2
        u32 mLastSequence;
        u32 mQueueDropped;  // events lost to a full queue
    };

    cQelCenterRs232cApp();
    ~cQelCenterRs232cApp() override = default;

    // Flush the port table, readFrame, parseFrame, endFrame: the read phase.
    virtual void update();
    // composeFrame, then flush the port table: the write phase.
    virtual void send();
    // True for a command this board object does not send; the plain object
    // sends none (only the frame markers).
    virtual bool skipCommand(u32 index) const;

    // Opens the port at 115200 baud, 8 data bits, no parity, one stop bit,
    // and keeps its index when that succeeds.
    bool openPort(s32 port);
    // Gives the object the first turn; from now on it waits for answers.
    void startLink();
    // A request of the command with up to five values; ignored for a
    // command the board object does not send.
    void request(u32 index, s32 v1 = 0, s32 v2 = 0, s32 v3 = 0, s32 v4 = 0, s32 v5 = 0);

    // Reply value 4, with values 1, 2 and 5 as out-values.
    s32 getReply(u32 index, s32* v1 = nullptr, s32* v2 = nullptr, s32* v5 = nullptr) const;
    // Reply value 3: the error code of a KR, E1 or E2 reply, 0 for the others.
    s32 getReplyErrorCode(u32 index) const;
    const cCommand* getCommand(u32 index) const { return index < CMD_COUNT ? &mCommands[index] : nullptr; }
    // Switch words 1 to 7; 0 for any other number.
    u32 getSwitchWord(u32 number) const;

    // Copies the board name (cut to the capacity, NUL-terminated) and
    // answers whether the board is identified.
    bool getBoardName(char* dst, u32 capacity) const;
    const char* getBoardVersion() const { return mBoardVersion; }
    bool isIdentified() const { return mIdentified; }
    bool hasSwitchData() const { return mSwitchSeen; }
    bool isLinkUp() const { return mLinkUp; }
    bool isLinkLost() const { return mLinkLost; }
    bool hasNoLink() const { return mNoLink; }
    // Sets the link-lost flag; clearing it while switch data has been seen
    // puts the link up again.
    void setLinkLost(bool lost);
    u32 getTimeoutCount() const { return mTimeouts; }

    // Starts a new game's pocket data. The reason is the caller's.
    void resetGame(s32 reason);
    cPocketData& getPocketData() { return mPocket; }
    const cPocketData& getPocketData() const { return mPocket; }
    // Takes the oldest queued pocket event, kNoPocket when none.
    u8 takePocketEvent();
    // Empties the pocket queue and clears the lucky-queued bits.
    void clearPocketQueue();

    // Meter: pulses to drive, the backlog (waiting plus still to drive by
    // the board), the mode (2 at construction; 1 when set off), and the
    // pulses the board has reported driven since the object was made (what
    // the cabinet's meter has counted meanwhile).
    void addMeterPulses(u32 count);
    u32 getMeterBacklog() const;
    u32 getMeterCounted() const { return mMeterCounted; }
    bool isMeterMode2() const { return mMeterMode == 2; }
    void setMeterMode(bool on);

    // The steps of update and send.
    void parseFrame();
    void endFrame();
    void composeFrame();
    // Parses the lines of a well-formed frame (text without its ETX).
    void parseLines(const char* text, u32 length);

    // The two-letter name of a command, "--" for any other index.
    static const char* getCommandName(u32 index);
    // The index of a two-letter name, CMD_COUNT when it is not a command.
    static u32 findCommand(char c0, char c1);

private:
    void queueText(const char* text);
    void composeLine(u32 index);
    void parseVersion(const char* p, const char* end);
    void parseReport(u32 index, const char* p, const char* end);
    void acceptReply(u32 index, const u32* values);
    void parseSwitchReport(const u32* values);
    void parseBoard2Switches(const u32* values);
    void parsePocketEvent(const char* p, const char* end);
    void meterStep();

    cCommand mCommands[CMD_COUNT];

    // Link
    bool mSendTurn = false;
    bool mBadFrame = false;
    u32 mWaited = 0;
    u32 mTimeouts = 0;
    bool mReplyAwaited = false;
    bool mLinkUp = false;
    bool mLinkLost = false;
    bool mNoLink = false;

    // Identification
    bool mIdentified = false;
    char mBoardName[kBoardNameSize];
    char mBoardVersion[kBoardVersionSize];
    bool mSwitchSeen = false;

    u32 mSwitch[7];
    cPocketData mPocket;

    // Meter
    u32 mMeterBatch = 0;
    s32 mMeterRemaining = 0;
    u32 mMeterWaiting = 0;
    u32 mMeterMode = 2;
    // Of the batch in flight, the pulses still to drive as last reported
    // (the whole batch until its first report).
    s32 mMeterLeft = 0;
    u32 mMeterCounted = 0;
};

// The board on COM1: KR, KS, ME, E1, KM.
class cQelCenterRs232cAppCOM1 : public cQelCenterRs232cApp {
    VX_DTI_DECLARE(cQelCenterRs232cAppCOM1)

public:
    bool skipCommand(u32 index) const override;
};

// The board on COM2: KX, LX, E2, BX.
class cQelCenterRs232cAppCOM2 : public cQelCenterRs232cApp {
    VX_DTI_DECLARE(cQelCenterRs232cAppCOM2)

public:
    bool skipCommand(u32 index) const override;
};
