#pragma once
// The driver of the satellite's mechanics board on COM1: coins, medals, the
// two hoppers, the seats' switches, the selector faults, the DIP switches
// and the version text of both seats (board units 1 and 2 are seats 0 and 1).
//
// Each driver owns one worker thread that polls its board with a host frame,
// waits for the reply and reads it. The worker and the frame thread share
// only atomic words and the small entries under the driver's lock (hopper
// command and report, version text); the frame thread never waits on the
// port. The operations below are the frame thread's, except where a comment
// says the worker uses them; the worker's pieces are public so that tests can
// drive them without a thread.

#include <atomic>
#include <string>

#include "engine/core/VxObject.h"
#include "game/satellite/mechanics/cQelSatelliteMechaProtocol.h"
#include "game/satellite/mechanics/cQelSatelliteMechaReply.h"
#include "platform/serial/SerialPort.h"
#include "platform/sys/Event.h"
#include "platform/sys/Mutex.h"
#include "platform/sys/Thread.h"

class cQelSatelliteMechaSerial : public VxObject, private cQelSatelliteMechaRecordSink {
    VX_DTI_DECLARE(cQelSatelliteMechaSerial)

public:
    static constexpr u32 kTextSize = 4096;
    static constexpr u32 kWaitMs = 500;  // longest wait for a reply
    static constexpr u32 kWaitSliceMs = 20;
    static constexpr u32 kPollPauseMs = 10;
    static constexpr f32 kComErrorSeconds = 1.0f;
    static constexpr u32 kComErrorMs = 1000;
    // The medal echo of a held seat: a number no batch carries.
    static constexpr s32 kNoEcho = -1;

    struct HopperCommand {
        s32 mCode = 0;
        s32 mValue = 0;
    };
    struct HopperReport {
        s32 mState = 0;
        s32 mValue = 0;
        s32 mPaid = 0;
        bool mValid = false;
    };

    // One host frame: the bytes and where each line ends (each line is one write).
    struct HostFrame {
        static constexpr u32 kMaxLines = 12;
        char mBytes[512] = {};
        u32 mLength = 0;
        u32 mLineEnd[kMaxLines] = {};
        u32 mLines = 0;
    };

    cQelSatelliteMechaSerial();
    ~cQelSatelliteMechaSerial() override;
    // The first driver constructed (null once it is deleted).
    static cQelSatelliteMechaSerial* getInstance() { return sInstance; }

    // "COMn" as it is; a five-character name gets the device-namespace
    // prefix; any other length fails. True when the port is open and the
    // worker runs.
    bool open(const char* name);
    // The same without the worker (tests drive its pieces by hand).
    bool openPort(const char* name);
    void close();
    bool reopen();
    bool isOpen() const { return mPort.isOpen(); }
    const char* getPortName() const { return mPortName; }

    // The per-frame step: the I/O error words, the communication timer, the
    // latches and the poll gate. The board counts as silent once the timer
    // has run a second and the worker has also seen the board leave its
    // frames unanswered that long (getUnansweredMs): frames of a program
    // that stood still, while the board's reply waited in the port, are no
    // silence of the board.
    // A board not asked since the port opened (none opens) is silent on the
    // timer alone.
    void update(f32 seconds);
    void enableFullFrame() { mFullFrame.store(true); }
    bool isFullFrame() const { return mFullFrame.load(); }

    s32 takeMedalCount(u32 seat);
    // The same, with the number of the newest medal batch the count
    // includes (the board's last medal report value).
    s32 takeMedalCount(u32 seat, u32* batch);

    // Medal batches against the center's backup store. The board repeats a
    // batch until the host echoes its number, and a restarted program knows
    // nothing of the batches its predecessor counted; so once a seat is held
    // its batches are echoed only when the center's store holds the credit
    // that includes them, and a program that starts again learns the last
    // stored number before it counts a batch: a batch of that number is
    // echoed and not counted again, any other one is counted.
    // Held: medal records are not read and nothing is echoed.
    void holdMedals(u32 seat);
    // Ends the hold (nothing when the seat is not held) with the number of
    // the last batch the seat's credit includes (qelLink's unknown number:
    // the next batch is counted, as by a program that starts afresh).
    void setMedalBase(u32 seat, u32 batch);
    // Ends the hold without the store (nothing when the seat is not held):
    // every batch is echoed at once.
    void releaseMedals(u32 seat);
    // The medal batch number the center's store holds for the seat; the
    // board's batch of that number is echoed from now on.
    void confirmMedalBatch(u32 seat, u32 stored);
    // The number the next host frame echoes for the seat's medals.
    s32 getMedalEcho(u32 seat) const;
    s32 takeCoinCount(u32 seat);
    // The same, with the number of the newest coin batch the count includes.
    s32 takeCoinCount(u32 seat, u32* batch);
    // Coin batches against the center's backup store, as medal batches are
    // (above): held, a seat reads no coin record and echoes nothing; the
    // base ends the hold with the number of the last batch the stored coins
    // include; releaseCoins ends it without a store (every batch echoed at
    // once); a batch is echoed once the store holds it.
    void holdCoins(u32 seat);
    void setCoinBase(u32 seat, u32 batch);
    void releaseCoins(u32 seat);
    void confirmCoinBatch(u32 seat, u32 stored);
    // The number the next host frame echoes for the seat's coins.
    s32 getCoinEcho(u32 seat) const;
    u32 takeSwitchRise(u32 seat);
    u32 takeSwitchFall(u32 seat);
    u32 getSwitchWord(u32 seat) const;

    void startHopperPayout(u32 seat, s32 count) { setHopperCommand(seat, 1, count); }
    void sendHopperIdle(u32 seat, s32 value) { setHopperCommand(seat, 0, value); }
    void sendHopperAck(u32 seat, s32 value) { setHopperCommand(seat, 2, value); }
    HopperCommand getHopperCommand(u32 seat) const;
    // Copies the report into the seat's last report; true when it was new.
    bool takeHopperReport(u32 seat);
    const HopperReport& getLastHopperReport(u32 seat) const { return mLastReport[seat & 1]; }
    bool isHopperIdle(u32 seat) const { return mLastReport[seat & 1].mState == 0; }
    bool isHopperEnded(u32 seat) const { return mLastReport[seat & 1].mState == 2; }
    s32 getHopperPaidCount(u32 seat) const { return mLastReport[seat & 1].mPaid; }

    void setMedalSelector(u32 seat, bool on) { mSeat[seat & 1].mMedalSel.store(on ? 1 : 0); }
    void setCoinSelector(u32 seat, bool on) { mSeat[seat & 1].mCoinSel.store(on ? 1 : 0); }
    s32 getMedalSelector(u32 seat) const { return mSeat[seat & 1].mMedalSel.load(); }
    s32 getCoinSelector(u32 seat) const { return mSeat[seat & 1].mCoinSel.load(); }
    void setLampValue(u32 seat, s32 value, bool apply) {
        if (apply) mSeat[seat & 1].mLamp.store(value);
    }
    s32 getLampValue(u32 seat) const { return mSeat[seat & 1].mLamp.load(); }
    void setHopperEnable(u32 seat, bool on) { mHopperEnable[seat & 1] = on; }
    bool getHopperEnable(u32 seat) const { return mHopperEnable[seat & 1]; }
    void setMedalCheckRequest(u32 seat, bool on) { mMedalCheck[seat & 1] = on; }

    s32 getHopperError(u32 seat) const { return mHopperErr[seat & 1]; }
    s32 getHopperErrorIo(u32 seat) const { return mHopperErrIo[seat & 1]; }
    s32 getMedalError(u32 seat) const { return mMedalErr[seat & 1]; }
    s32 getCoinError(u32 seat) const { return mCoinErr[seat & 1]; }
    bool getComError(u32 seat) const { return mComErr[seat & 1]; }
    bool getComErrorIo(u32 seat) const { return mComErrIo[seat & 1]; }
    void clearHopperError(u32 seat) { mHopperErr[seat & 1] = 0; }
    void clearMedalError(u32 seat) { mMedalErr[seat & 1] = 0; }
    void clearCoinError(u32 seat) { mCoinErr[seat & 1] = 0; }
    void setComError(u32 seat, bool on) { mComErr[seat & 1] = on; }

    u16 getDipSwitches() const { return mDip.load(); }
    bool isDipRead() const { return mDipRead.load(); }
    std::string getVersionText() const;

    // Counters.
    u32 getTxCount() const { return mTxCount.load(); }
    u32 getRxCount() const { return mRxCount.load(); }
    u32 getRxErrorCount() const { return mRxError.load(); }
    u32 getRxTimeoutCount() const { return mRxTimeout.load(); }
    u32 getBadFrameCount() const { return mBadFrames.load(); }
    std::string getBadFrame() const;
    f32 getErrorTimer() const { return mErrorTimer; }
    // The poll gate: the worker writes a frame only while it is open.
    bool isPollOpen() const { return mCommand.load() != 0; }

    void registerProperties(VxPropertyList* list) override;

    // ---- The worker's pieces ----
    // Builds the next host frame (closing the poll gate until the first update).
    void buildHostFrame(HostFrame* frame);
    // Appends received bytes to the text (NUL bytes dropped).
    void receiveBytes(const u8* bytes, u32 count);
    // Reads the received text once its last byte is 0x03: 0 not complete,
    // 1 a good frame (counted, text cleared), -1 a bad one (counted, copied,
    // text cleared).
    s32 processText();
    // Drops text that no frame closed (before each host frame).
    void dropText() { mTextLength = 0; }
    u32 getTextLength() const { return mTextLength; }
    // The board's time to answer. The first frame written (at sentMs) since
    // the last good reply starts it; each look at the port that finds no
    // good reply proves the board silent from then until the moment the
    // look began (lookedMs); a good reply (processText) ends it.
    void noteRequest(u32 sentMs);
    void noteUnanswered(u32 lookedMs);
    // The longest time the board has been proved silent since its last
    // good reply, in milliseconds. Any thread.
    u32 getUnansweredMs() const { return mUnansweredMs.load(); }
    // One wait for reply bytes that began at waitStart: looks at the port
    // in slices until kWaitMs have passed since then, and once more without
    // waiting, so that bytes which came while this thread stood still are
    // read and not timed out. Each look that finds nothing is noted
    // (noteUnanswered). True when bytes are there; *looked: when the last
    // look began.
    bool waitForReply(u32 waitStart, u32* looked);

private:
    // The batches of one counter (a seat's medals or its coins), under mLock:
    // the last batch the board reported, the count not yet taken, and the
    // echo that tells the board its batch is taken. A gated counter echoes a
    // batch only once the center's store holds it; a held one counts
    // nothing until the center has restored the seat.
    struct Batches {
        s32 echo = 0;
        bool gated = false;
        bool held = false;
        std::atomic<s32> last{0};
        std::atomic<s32> count{0};

        s32 take(u32* batch);
        void hold();
        void setBase(u32 batch);
        void release();
        void confirm(u32 stored);
        s32 echoed() const { return gated ? echo : last.load(); }
        void report(s32 value);
    };
    struct Seat {
        Batches mMedals;
        Batches mCoins;
        std::atomic<s32> mMedalSel{0};
        std::atomic<s32> mCoinSel{0};
        s32 mSwitchOut = 0;
        std::atomic<s32> mLamp{0};
        std::atomic<u32> mSwitchWord{0};
        std::atomic<u32> mRise{0};
        std::atomic<u32> mFall{0};
        // Under mLock. Until the host gives its first hopper command, the
        // full frames carry an acknowledgement with no amount: it leaves a
        // board's payout (its amount and count, which the board reports
        // until told idle while idle) for the host to read, so that a
        // program started again takes up the payout the last one left. An
        // idle board keeps it, an ended one goes idle with it, and one
        // still paying stops as soon as it can, its count kept. Told idle
        // at once, an idle board would forget the payout.
        HopperCommand mCommand{qelMecha::kHopperAck, 0};
        HopperReport mReport;  // under mLock
        std::atomic<s32> mHopperCode{0};
        std::atomic<u32> mMedalFault{0};
        std::atomic<u32> mCoinFault{0};
        std::atomic<u32> mStatusEcho{0};
    };

    void onRecord(const cQelSatelliteMechaRecord& record) override;
    template <u32 S>
    void registerSeatProperties(VxPropertyList* list, const char* hopperErrFlgName);
    // Readers of the atomic words for the property pages.
    u32 getRxTimeok() const { return mRxTimeok.load(); }
    u32 getRxTimer() const { return mRxTimer.load(); }
    u32 getRxTimerMin() const { return mRxTimerMin.load(); }
    u32 getRxTimerMax() const { return mRxTimerMax.load(); }
    u32 getCommand() const { return mCommand.load(); }
    u32 getCommandOk() const { return mCommandOk.load(); }
    const char* getPortNameText() const { return mPortName; }
    template <u32 S>
    u32 getMedalOf() const {
        return static_cast<u32>(mSeat[S].mMedals.count.load());
    }
    template <u32 S>
    u32 getCoinOf() const {
        return static_cast<u32>(mSeat[S].mCoins.count.load());
    }
    template <u32 S>
    u32 getMedalSelOf() const {
        return static_cast<u32>(mSeat[S].mMedalSel.load());
    }
    template <u32 S>
    u32 getCoinSelOf() const {
        return static_cast<u32>(mSeat[S].mCoinSel.load());
    }
    template <u32 S>
    u32 getStatusEchoOf() const {
        return mSeat[S].mStatusEcho.load();
    }
    template <u32 S>
    u32 getHopSndOf() const {
        return static_cast<u32>(mLastCommand[S].mCode);
    }
    template <u32 S>
    u32 getHopRevOf() const {
        return static_cast<u32>(mLastReport[S].mState);
    }
    void setHopperCommand(u32 seat, s32 code, s32 value);
    static void workerEntry(void* self);
    void workerLoop();
    bool writeFrame(const HostFrame& frame);
    bool stopRequested() const { return mStop.load(); }

    static cQelSatelliteMechaSerial* sInstance;

    Seat mSeat[2];
    std::atomic<u16> mDip{0};
    std::atomic<bool> mDipRead{false};
    char mVersion[256] = {};  // under mLock
    HopperCommand mLastCommand[2];
    HopperReport mLastReport[2];
    s32 mHopperErr[2] = {};
    s32 mHopperErrIo[2] = {};
    bool mHopperErrFlg[2] = {};
    s32 mMedalErr[2] = {};
    s32 mMedalErrIo[2] = {};
    bool mMedalErrFlg[2] = {};
    bool mMedalCheck[2] = {};
    s32 mCoinErr[2] = {};
    s32 mCoinErrIo[2] = {};
    bool mCoinErrFlg[2] = {};
    bool mComErrIo[2] = {};
    bool mComErr[2] = {};
    bool mComErrFlg[2] = {};
    char mPortName[32] = {};
    platform::SerialPort mPort;
    platform::Thread* mpWorker = nullptr;
    platform::Event mStopEvent{true};
    std::atomic<bool> mStop{false};
    std::atomic<bool> mRunning{false};
    std::atomic<u32> mTxCount{0};
    std::atomic<u32> mRxCount{0};
    std::atomic<u32> mRxError{0};
    std::atomic<u32> mCommand{1};
    std::atomic<u32> mCommandOk{0};
    f32 mErrorTimer = 0.0f;
    u32 mSeenRxCount = 0;
    std::atomic<u32> mRxTimer{0};
    std::atomic<u32> mRxTimeout{0};
    std::atomic<u32> mRxTimeok{0};
    std::atomic<u32> mRxTimerMin{500};
    std::atomic<u32> mRxTimerMax{0};
    bool mAsking = false;  // worker: a frame waits for its good reply
    u32 mAskedMs = 0;  // worker: when the first such frame was written
    std::atomic<u32> mUnansweredMs{0};
    std::atomic<bool> mAsked{false};  // a frame was written since the port opened
    std::atomic<bool> mFullFrame{false};
    bool mHopperEnable[2] = {};
    mutable platform::RecursiveMutex mLock;
    u8 mRaw[kTextSize] = {};
    char mText[kTextSize + 1] = {};
    u32 mTextLength = 0;
    char mLastByte = 0;
    std::atomic<u32> mBadFrames{0};
    char mBadFrame[kTextSize + 1] = {};  // under mLock
};
